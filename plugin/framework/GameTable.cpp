/*
 * Answers every table call as if nothing were there: lookups give null, -1 or zero, and writes are
 * dropped.
 */
#include "plugin/framework/GameTable.h"

// The engine has no data arrays yet: every table counts as absent.

namespace game_table {

CKDataArray *FindTable(CKContext *, const char *) {
    return nullptr;
}
int RowCount(CKDataArray *) {
    return 0;
}
bool HasRow(CKDataArray *, int) {
    return false;
}
int GetInt(CKDataArray *, int, int) {
    return 0;
}
float GetFloat(CKDataArray *, int, int) {
    return 0.0f;
}
// An empty string rather than null, so a caller can read the result without a check.
const char *GetString(CKDataArray *, int, int) {
    return "";
}
void SetInt(CKDataArray *, int, int, int) {}
void SetFloat(CKDataArray *, int, int, float) {}
void SetString(CKDataArray *, int, int, std::string_view) {}
int FindStringRow(CKDataArray *, int, const char *) {
    return -1;
}
int FindIntRow(CKDataArray *, int, int) {
    return -1;
}
// -1 tells the caller that no row was made, as no index can be valid here.
int AppendRow(CKDataArray *) {
    return -1;
}
void Clear(CKDataArray *) {}
void SetKeyColumn(CKDataArray *, int) {}
int GetKeyColumn(CKDataArray *) {
    return -1;
}

} // namespace game_table
