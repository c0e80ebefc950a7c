#pragma once

// Mapping between a world rectangle (sx by sy) and a w by h bitmap whose rows run the other
// way. Both return false, with zero results, when a size is not positive.
bool WorldToGrid(int& column, int& row, int w, int h, float sx, float sy, float x, float y);
bool GridToWorld(float& x, float& y, int w, int h, float sx, float sy, int column, int row);
