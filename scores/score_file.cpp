#include "scores/score_file.hpp"
