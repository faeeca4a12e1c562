#pragma once
// The few data-array operations the game tables use, each safe on a missing
// table (null: no rows) and on a row or column that does not exist (a read
// gives 0 or "", a write does nothing).

#include <string_view>

class CKContext;
class CKDataArray;

namespace game_table {

// The data array of that name in the context; null when absent (or no context).
CKDataArray *FindTable(CKContext *context, const char *name);

int RowCount(CKDataArray *table);
bool HasRow(CKDataArray *table, int row);

int GetInt(CKDataArray *table, int row, int column);
float GetFloat(CKDataArray *table, int row, int column);
// Never null; the cell stays valid until the table changes.
const char *GetString(CKDataArray *table, int row, int column);

void SetInt(CKDataArray *table, int row, int column, int value);
void SetFloat(CKDataArray *table, int row, int column, float value);
void SetString(CKDataArray *table, int row, int column, std::string_view value);

// The first row whose column equals the value (whole-text equality), or -1.
int FindStringRow(CKDataArray *table, int column, const char *value);
int FindIntRow(CKDataArray *table, int column, int value);

// Appends a row of default cells and gives its index (-1 without a table).
int AppendRow(CKDataArray *table);
void Clear(CKDataArray *table);
// -1 for none.
void SetKeyColumn(CKDataArray *table, int column);
int GetKeyColumn(CKDataArray *table);

} // namespace game_table
