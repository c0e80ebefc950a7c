#pragma once
// Movie bytes read through the engine's file manager, so movies inside archives play too.
#include "platform/movie/movie_decoder.h"

#include <memory>

// Null when the file manager cannot open the name.
std::unique_ptr<plat::MovieSource> OpenMovieSource(const char* name);

class GSurface;
// A surface of the movie's size in the screen's format, or null when none could be made.
std::unique_ptr<GSurface> MakeMovieSurface(int width, int height);
// The decoder's current frame into the whole surface, in the surface's 16-bit format.
bool CopyMovieFrame(plat::MovieDecoder& decoder, GSurface& surface);
