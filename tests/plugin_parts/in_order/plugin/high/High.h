#pragma once
#include "plugin/low/Low.h"
