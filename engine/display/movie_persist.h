#pragma once
// A movie held by a saved object: its name and destination rectangle. Loading opens the movie
// again by name through the movie factory; a movie that cannot be opened loads as none.
#include <memory>

class GMovie;
class GPersistState;

// True when both fields were transferred, whether or not the movie could be opened again.
bool PersistMovie(GPersistState& s, const char* name, std::unique_ptr<GMovie>& movie);
