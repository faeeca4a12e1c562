#pragma once
#include "plugin/high/blocks/Block.h"
