// Shared by every test folder; kept here for the image tests' includes.
#pragma once

#include "tests/raised_by.h"
