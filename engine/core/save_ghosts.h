#pragma once
// Keeping many objects out of saves at once: the trees of controls a screen rebuilds with every
// start or load, and the members embedded in them. The one-object form is KeepOutOfSaves
// (runtime_class.h).
#include <cstddef>
#include <vector>

// Every class's record of each object becomes a ghost. Each class with live objects is asked once
// for them all, where one object at a time asked every class again.
void KeepOutOfSaves(const std::vector<const void*>& objects);

// Every record of an object lying in the block [begin, begin + size) becomes a ghost, whatever its
// class: the members embedded in an object kept out of saves, which have no record of the
// object's own class.
void KeepBlockOutOfSaves(const void* begin, std::size_t size);
