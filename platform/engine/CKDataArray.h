#pragma once
// Data arrays (class 52): typed columns, rows of cells, a key column. The game
// tables live in them. Cells of integer, float and object columns hold 32 bits;
// string cells hold their text; parameter cells hold the bytes of a value of
// the column's parameter type.

#include "engine/CKBeObject.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum CK_ARRAYTYPE {
    CKARRAYTYPE_INT = 1,
    CKARRAYTYPE_FLOAT = 2,
    CKARRAYTYPE_STRING = 3,
    CKARRAYTYPE_OBJECT = 4,
    CKARRAYTYPE_PARAMETER = 5,
};

class CKDataArray : public CKBeObject {
public:
    using CKBeObject::CKBeObject;

    // ---- Columns ----
    // Inserts before column `before` (-1 or past the end: appends); existing
    // rows get the neutral value. Returns the new column's index, -1 when the
    // type is unknown.
    int InsertColumn(int before, CK_ARRAYTYPE type, CKSTRING name, CKGUID parameterType = CKGUID());
    bool RemoveColumn(int column);
    int GetColumnCount() const { return int(m_Columns.size()); }
    CK_ARRAYTYPE GetColumnType(int column) const; // CK_ARRAYTYPE(0) for a bad index
    CKSTRING GetColumnName(int column) const;     // null for a bad index
    void SetColumnName(int column, CKSTRING name);
    int GetColumnIndex(CKSTRING name) const; // -1 when none
    CKGUID GetColumnParameterGuid(int column) const;

    // ---- Rows ----
    int GetRowCount() const { return int(m_Rows.size()); }
    int AddRow(); // index of the new last row
    bool InsertRow(int before);
    bool RemoveRow(int row);
    void Clear(); // removes every row, keeps the columns

    // ---- Cells ----
    // Every accessor checks row and column and the column's type; a bad one
    // gives false / the neutral value and changes nothing.
    bool GetElementValue(int row, int column, int *value) const;
    bool GetElementValue(int row, int column, float *value) const;
    // The text of a string cell, null when there is none.
    CKSTRING GetElementStringValue(int row, int column) const;
    // Copies the text into buffer (cut to size - 1 characters, always
    // terminated); returns the full length, -1 when there is no such cell.
    int GetElementStringValue(int row, int column, char *buffer, int size) const;
    CKObject *GetElementObject(int row, int column) const;
    // Parameter cells: the value bytes (empty for a bad cell).
    std::span<const CKBYTE> GetElementParameterValue(int row, int column) const;

    bool SetElementValue(int row, int column, int value);
    bool SetElementValue(int row, int column, float value);
    bool SetElementStringValue(int row, int column, std::string_view text);
    bool SetElementObject(int row, int column, CKObject *object);
    bool SetElementParameterValue(int row, int column, const void *bytes, int size);
    // Sets any cell from text in the syntax of block defaults (integer, float,
    // string as is, parameter per its type); objects by name.
    bool SetElementValueFromText(int row, int column, std::string_view text);

    // ---- Keys, search, sort ----
    void SetKeyColumn(int column); // -1: none
    int GetKeyColumn() const { return m_KeyColumn; }
    // First row at or after `start` whose cell equals the key (whole-string,
    // case-sensitive equality for strings); -1 when none. Lookups in the key
    // column go through a hash index.
    int FindRowIndex(int column, std::string_view key, int start = 0) const;
    int FindRowIndex(int column, int key, int start = 0) const;
    int FindRowIndex(int column, float key, int start = 0) const;
    // Stable sort of the rows by the column (strings by byte order).
    bool Sort(int column, bool ascending = true);

    bool LoadData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) override;
    void SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const override;

private:
    struct Column {
        std::string name;
        CK_ARRAYTYPE type;
        CKGUID parameter;
    };
    struct Cell {
        CKDWORD bits = 0;  // int, float or CK_ID
        std::string bytes; // string text, or parameter value bytes
    };
    using Row = std::vector<Cell>;

    const Cell *At(int row, int column, CK_ARRAYTYPE type) const;
    Cell *At(int row, int column, CK_ARRAYTYPE type);
    void Touched(int column) {
        if (column == m_KeyColumn)
            m_IndexValid = false;
    }
    void BuildIndex() const;
    Cell NeutralCell(const Column &c) const;

    std::vector<Column> m_Columns;
    std::vector<Row> m_Rows;
    int m_KeyColumn = -1;

    // Key-column index: text or bits -> first row holding it.
    mutable bool m_IndexValid = false;
    mutable std::unordered_map<std::string, int> m_TextIndex;
    mutable std::unordered_map<CKDWORD, int> m_BitsIndex;
};
