#pragma once
// The tests write their dialogue files with the same writer as maketables.

#include "tools/tables/DialogFileWriter.h"

namespace testing_support {

using tables::DialogFileWriter;
using tables::DialogLineRecord;

} // namespace testing_support
