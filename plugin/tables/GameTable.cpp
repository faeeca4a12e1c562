/*
 * Wraps lookups, reads, writes and searches on a CKDataArray so that callers can pass on a null
 * table without testing it first. FindTable supplies the pointer and the other functions take it
 * as an argument on each call, so nothing is cached here. With a null table, counts are 0, reads
 * give 0 or an empty text, searches and AppendRow give -1, and writes do nothing.
 */
#include "plugin/tables/GameTable.h"

#include "engine/CKContext.h"
#include "engine/CKDataArray.h"

namespace game_table {

CKDataArray *FindTable(CKContext *context, const char *name) {
    if (!context)
        return nullptr;
    // The cast is unchecked; it relies on the lookup filtering by CKCID_DATAARRAY.
    return static_cast<CKDataArray *>(context->GetObjectByNameAndClass(name, CKCID_DATAARRAY));
}

int RowCount(CKDataArray *table) {
    return table ? table->GetRowCount() : 0;
}

bool HasRow(CKDataArray *table, int row) {
    return table && row >= 0 && row < table->GetRowCount();
}

int GetInt(CKDataArray *table, int row, int column) {
    int value = 0;
    // A failed read returns a literal 0, so whatever the call may have left in value is not used.
    if (!table || !table->GetElementValue(row, column, &value))
        return 0;
    return value;
}

float GetFloat(CKDataArray *table, int row, int column) {
    float value = 0.0f;
    if (!table || !table->GetElementValue(row, column, &value))
        return 0.0f;
    return value;
}

const char *GetString(CKDataArray *table, int row, int column) {
    const char *text = table ? table->GetElementStringValue(row, column) : nullptr;
    return text ? text : "";
}

void SetInt(CKDataArray *table, int row, int column, int value) {
    if (table)
        table->SetElementValue(row, column, value);
}

void SetFloat(CKDataArray *table, int row, int column, float value) {
    if (table)
        table->SetElementValue(row, column, value);
}

void SetString(CKDataArray *table, int row, int column, std::string_view value) {
    if (table)
        table->SetElementStringValue(row, column, value);
}

int FindStringRow(CKDataArray *table, int column, const char *value) {
    // With a table, value must not be null: building the view measures the text up to its zero
    // byte.
    return table ? table->FindRowIndex(column, std::string_view(value)) : -1;
}

int FindIntRow(CKDataArray *table, int column, int value) {
    return table ? table->FindRowIndex(column, value) : -1;
}

int AppendRow(CKDataArray *table) {
    return table ? table->AddRow() : -1;
}

void Clear(CKDataArray *table) {
    if (table)
        table->Clear();
}

void SetKeyColumn(CKDataArray *table, int column) {
    if (table)
        table->SetKeyColumn(column);
}

int GetKeyColumn(CKDataArray *table) {
    return table ? table->GetKeyColumn() : -1;
}

} // namespace game_table
