#pragma once
// How often the list of runtime classes has changed: a class joins it when constructed and
// leaves it when destroyed. What is built from the list keys on the count and builds anew when
// it moves.

unsigned RuntimeClassListChanges();
