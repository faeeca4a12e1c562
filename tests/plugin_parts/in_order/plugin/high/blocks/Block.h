#pragma once
#include "plugin/high/High.h"
#include "plugin/low/Low.h"
