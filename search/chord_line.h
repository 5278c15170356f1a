#pragma once
// The search's chord lines are the chords room's.

#include "chords/chords.h"
