/*
 * A table of typed columns whose cells hold either 32 raw bits (int, float, object id) or a byte
 * string (text, parameter value), depending on the column. Reads and writes of single elements go
 * through At, which checks the position and the column type, so a call of the wrong type fails
 * instead of misreading a cell. Every row has exactly one cell per column, and whatever adds or
 * removes a column must keep it so. One column may be the key: lookups in it build an index of
 * first rows on demand, and changes that move rows must mark it invalid. Loading fills plain
 * values first and object references in a second step.
 */
#include "engine/CKDataArray.h"

#include "engine/CKClass.h"
#include "engine/CKComposition.h"
#include "engine/CKContext.h"
#include "engine/CKParameter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The type constants are treated as one unbroken range, as TypeByName does too; a new type has to
// lie inside it.
bool ValidType(CK_ARRAYTYPE t) {
    return t >= CKARRAYTYPE_INT && t <= CKARRAYTYPE_PARAMETER;
}

// Copies the bit pattern rather than converting the value, so BitsFloat gives back exactly the
// same float: 1.0f is kept as 0x3F800000, not as 1.
CKDWORD FloatBits(float f) {
    CKDWORD b;
    std::memcpy(&b, &f, 4);
    return b;
}

float BitsFloat(CKDWORD b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

} // namespace

// The cell a new row or column starts with. A parameter column takes the bytes its type gives for
// empty text, so its cells begin with a value in that type's own form.
CKDataArray::Cell CKDataArray::NeutralCell(const Column &c) const {
    Cell cell;
    if (c.type == CKARRAYTYPE_PARAMETER)
        if (const CKParameterTypeDesc *t = CKGetParameterType(c.parameter)) {
            std::vector<CKBYTE> bytes;
            CKParseParameterText(*t, "", bytes);
            cell.bytes.assign(bytes.begin(), bytes.end());
        }
    return cell;
}

int CKDataArray::InsertColumn(int before, CK_ARRAYTYPE type, CKSTRING name, CKGUID parameterType) {
    // A parameter column needs a registered type, since its cells are made and parsed through that
    // type's description.
    if (!ValidType(type) || (type == CKARRAYTYPE_PARAMETER && !CKGetParameterType(parameterType)))
        return -1;
    // Any position out of range means the end: -1 with three columns inserts at 3, and that index
    // is returned.
    if (before < 0 || before > int(m_Columns.size()))
        before = int(m_Columns.size());
    Column c{name ? name : "", type, parameterType};
    const Cell neutral = NeutralCell(c);
    m_Columns.insert(m_Columns.begin() + before, c);
    // Each row gets its cell at the same position as the column; At indexes rows by column number
    // without checking their size.
    for (Row &r : m_Rows)
        r.insert(r.begin() + before, neutral);
    // The key stays on the same column when that moves: key 2 becomes 3 after an insertion at 1.
    // The index remains usable, as neither the key cells nor the row numbers changed. A key of -1
    // is never shifted, since before is at least 0 here.
    if (m_KeyColumn >= before)
        ++m_KeyColumn;
    return before;
}

bool CKDataArray::RemoveColumn(int column) {
    if (column < 0 || column >= int(m_Columns.size()))
        return false;
    m_Columns.erase(m_Columns.begin() + column);
    for (Row &r : m_Rows)
        r.erase(r.begin() + column);
    // Without its key column the table has no key, and the index built from it is void. When an
    // earlier column goes, the key only changes its number and the index still fits.
    if (m_KeyColumn == column) {
        m_KeyColumn = -1;
        m_IndexValid = false;
    } else if (m_KeyColumn > column)
        --m_KeyColumn;
    return true;
}

// Type 0 stands for a column that does not exist; callers such as Sort and the searches use it as
// their range check.
CK_ARRAYTYPE CKDataArray::GetColumnType(int column) const {
    return column >= 0 && column < int(m_Columns.size()) ? m_Columns[std::size_t(column)].type
                                                         : CK_ARRAYTYPE(0);
}

// The pointer belongs to the column and must not be kept across a renaming or a change of the
// columns.
CKSTRING CKDataArray::GetColumnName(int column) const {
    return column >= 0 && column < int(m_Columns.size()) ? m_Columns[std::size_t(column)].name.c_str()
                                                         : nullptr;
}

void CKDataArray::SetColumnName(int column, CKSTRING name) {
    if (column >= 0 && column < int(m_Columns.size()))
        m_Columns[std::size_t(column)].name = name ? name : "";
}

// Compares exactly, including case. Names are not required to be unique; the first column with the
// name wins.
int CKDataArray::GetColumnIndex(CKSTRING name) const {
    if (!name)
        return -1;
    for (std::size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].name == name)
            return int(i);
    return -1;
}

CKGUID CKDataArray::GetColumnParameterGuid(int column) const {
    return column >= 0 && column < int(m_Columns.size()) ? m_Columns[std::size_t(column)].parameter
                                                         : CKGUID();
}

int CKDataArray::AddRow() {
    InsertRow(int(m_Rows.size()));
    return int(m_Rows.size()) - 1;
}

// A position equal to the row count appends, which is how AddRow uses it; unlike InsertColumn,
// other positions out of range are refused.
bool CKDataArray::InsertRow(int before) {
    if (before < 0 || before > int(m_Rows.size()))
        return false;
    Row r;
    r.reserve(m_Columns.size());
    for (const Column &c : m_Columns)
        r.push_back(NeutralCell(c));
    m_Rows.insert(m_Rows.begin() + before, std::move(r));
    // The index stores row numbers, and every row after the new one has just moved.
    m_IndexValid = false;
    return true;
}

bool CKDataArray::RemoveRow(int row) {
    if (row < 0 || row >= int(m_Rows.size()))
        return false;
    m_Rows.erase(m_Rows.begin() + row);
    m_IndexValid = false;
    return true;
}

// Columns and the key column stay; only the rows go.
void CKDataArray::Clear() {
    m_Rows.clear();
    m_IndexValid = false;
}

// The one gate to a cell: null for a position outside the table or a column of another type. The
// pointer leads into the row storage, so it must not be held while rows or columns are added,
// removed or sorted.
const CKDataArray::Cell *CKDataArray::At(int row, int column, CK_ARRAYTYPE type) const {
    if (row < 0 || row >= int(m_Rows.size()) || column < 0 || column >= int(m_Columns.size()) ||
        m_Columns[std::size_t(column)].type != type)
        return nullptr;
    return &m_Rows[std::size_t(row)][std::size_t(column)];
}

// Shares the checks of the const version; casting const away is sound because this object is not
// const here.
CKDataArray::Cell *CKDataArray::At(int row, int column, CK_ARRAYTYPE type) {
    return const_cast<Cell *>(static_cast<const CKDataArray *>(this)->At(row, column, type));
}

bool CKDataArray::GetElementValue(int row, int column, int *value) const {
    const Cell *c = At(row, column, CKARRAYTYPE_INT);
    if (!c || !value)
        return false;
    *value = int(c->bits);
    return true;
}

bool CKDataArray::GetElementValue(int row, int column, float *value) const {
    const Cell *c = At(row, column, CKARRAYTYPE_FLOAT);
    if (!c || !value)
        return false;
    *value = BitsFloat(c->bits);
    return true;
}

// The text belongs to the cell, so the pointer holds only until that cell or the table's layout
// changes.
CKSTRING CKDataArray::GetElementStringValue(int row, int column) const {
    const Cell *c = At(row, column, CKARRAYTYPE_STRING);
    return c ? c->bytes.c_str() : nullptr;
}

// Returns the full length of the text even when the buffer is too small, so a caller can notice
// the cut: "hello" into 4 bytes stores "hel" and returns 5. A null buffer just asks for the
// length, and -1 means there is no such string cell.
int CKDataArray::GetElementStringValue(int row, int column, char *buffer, int size) const {
    const Cell *c = At(row, column, CKARRAYTYPE_STRING);
    if (!c)
        return -1;
    if (buffer && size > 0) {
        const std::size_t n = std::min(c->bytes.size(), std::size_t(size - 1));
        std::memcpy(buffer, c->bytes.data(), n);
        buffer[n] = 0;
    }
    return int(c->bytes.size());
}

// The cell holds an id, so an object destroyed since then reads as null instead of leaving a
// dangling pointer.
CKObject *CKDataArray::GetElementObject(int row, int column) const {
    const Cell *c = At(row, column, CKARRAYTYPE_OBJECT);
    return c ? m_Context->GetObject(c->bits) : nullptr;
}

// The span looks straight into the cell without copying. An empty one can mean either no such cell
// or a value of no bytes.
std::span<const CKBYTE> CKDataArray::GetElementParameterValue(int row, int column) const {
    const Cell *c = At(row, column, CKARRAYTYPE_PARAMETER);
    if (!c)
        return {};
    return {reinterpret_cast<const CKBYTE *>(c->bytes.data()), c->bytes.size()};
}

bool CKDataArray::SetElementValue(int row, int column, int value) {
    Cell *c = At(row, column, CKARRAYTYPE_INT);
    if (!c)
        return false;
    c->bits = CKDWORD(value);
    Touched(column);
    return true;
}

bool CKDataArray::SetElementValue(int row, int column, float value) {
    Cell *c = At(row, column, CKARRAYTYPE_FLOAT);
    if (!c)
        return false;
    c->bits = FloatBits(value);
    Touched(column);
    return true;
}

bool CKDataArray::SetElementStringValue(int row, int column, std::string_view text) {
    Cell *c = At(row, column, CKARRAYTYPE_STRING);
    if (!c)
        return false;
    // A string cell ends at its first zero, as a C string would.
    c->bytes.assign(text.substr(0, text.find('\0')));
    Touched(column);
    return true;
}

bool CKDataArray::SetElementObject(int row, int column, CKObject *object) {
    Cell *c = At(row, column, CKARRAYTYPE_OBJECT);
    if (!c)
        return false;
    c->bits = object ? object->GetID() : 0;
    Touched(column);
    return true;
}

bool CKDataArray::SetElementParameterValue(int row, int column, const void *bytes, int size) {
    Cell *c = At(row, column, CKARRAYTYPE_PARAMETER);
    // A null pointer is accepted only together with a size of 0.
    if (!c || size < 0 || (!bytes && size > 0))
        return false;
    c->bytes.assign(static_cast<const char *>(bytes), std::size_t(size));
    Touched(column);
    return true;
}

// The text is read according to the column's type and parsed in full before the cell is written,
// so text that does not parse leaves the old value. A column that does not exist matches no case
// and gives false.
bool CKDataArray::SetElementValueFromText(int row, int column, std::string_view text) {
    switch (GetColumnType(column)) {
    case CKARRAYTYPE_INT: {
        std::vector<CKBYTE> b;
        if (!CKParseParameterText(*CKGetParameterType(CKPGUID_INT), text, b))
            return false;
        int v;
        std::memcpy(&v, b.data(), 4);
        return SetElementValue(row, column, v);
    }
    case CKARRAYTYPE_FLOAT: {
        std::vector<CKBYTE> b;
        if (!CKParseParameterText(*CKGetParameterType(CKPGUID_FLOAT), text, b))
            return false;
        float v;
        std::memcpy(&v, b.data(), 4);
        return SetElementValue(row, column, v);
    }
    case CKARRAYTYPE_STRING:
        return SetElementStringValue(row, column, text);
    case CKARRAYTYPE_OBJECT:
        // Empty text clears the cell. A name that no object has clears it as well and still
        // reports success.
        return SetElementObject(row, column, text.empty() ? nullptr : m_Context->GetObjectByName(text));
    case CKARRAYTYPE_PARAMETER: {
        const CKParameterTypeDesc *t = CKGetParameterType(GetColumnParameterGuid(column));
        std::vector<CKBYTE> b;
        if (!t || !CKParseParameterText(*t, text, b))
            return false;
        return SetElementParameterValue(row, column, b.data(), int(b.size()));
    }
    }
    return false;
}

void CKDataArray::SetKeyColumn(int column) {
    m_KeyColumn = column >= 0 && column < int(m_Columns.size()) ? column : -1;
    // Only marks the index; it is built by the first lookup that wants it.
    m_IndexValid = false;
}

// Runs from const lookups and fills only the cached maps. Both are emptied, because the key may
// have moved to a column of the other kind. With keys a, b, a the entry for a stays at row 0, the
// same answer a scan from the top would give.
void CKDataArray::BuildIndex() const {
    m_TextIndex.clear();
    m_BitsIndex.clear();
    if (m_KeyColumn >= 0) {
        const bool text = m_Columns[std::size_t(m_KeyColumn)].type == CKARRAYTYPE_STRING ||
                          m_Columns[std::size_t(m_KeyColumn)].type == CKARRAYTYPE_PARAMETER;
        for (std::size_t i = 0; i < m_Rows.size(); ++i) {
            const Cell &c = m_Rows[i][std::size_t(m_KeyColumn)];
            if (text)
                m_TextIndex.emplace(c.bytes, int(i)); // keeps the first row of a key
            else
                m_BitsIndex.emplace(c.bits, int(i));
        }
    }
    m_IndexValid = true;
}

// Finds the first row at or after start with this text, or -1. To go on to the next match, pass
// the last result plus one.
int CKDataArray::FindRowIndex(int column, std::string_view key, int start) const {
    if (GetColumnType(column) != CKARRAYTYPE_STRING || start < 0)
        return -1;
    // The index knows only the first row of each key, so it can answer only a search from row 0;
    // later starts have to scan.
    if (column == m_KeyColumn && start == 0) {
        if (!m_IndexValid)
            BuildIndex();
        auto it = m_TextIndex.find(std::string(key));
        return it == m_TextIndex.end() ? -1 : it->second;
    }
    for (std::size_t i = std::size_t(start); i < m_Rows.size(); ++i)
        if (m_Rows[i][std::size_t(column)].bytes == key)
            return int(i);
    return -1;
}

// Serves int and object columns alike, since both keep 32 bits; for an object column the key is
// the object's id.
int CKDataArray::FindRowIndex(int column, int key, int start) const {
    const CK_ARRAYTYPE t = GetColumnType(column);
    if ((t != CKARRAYTYPE_INT && t != CKARRAYTYPE_OBJECT) || start < 0)
        return -1;
    if (column == m_KeyColumn && start == 0) {
        if (!m_IndexValid)
            BuildIndex();
        auto it = m_BitsIndex.find(CKDWORD(key));
        return it == m_BitsIndex.end() ? -1 : it->second;
    }
    for (std::size_t i = std::size_t(start); i < m_Rows.size(); ++i)
        if (m_Rows[i][std::size_t(column)].bits == CKDWORD(key))
            return int(i);
    return -1;
}

// Always scans, even in the key column: the index compares bits, whereas here values are compared,
// so 0.0 finds -0.0 and a NaN finds nothing.
int CKDataArray::FindRowIndex(int column, float key, int start) const {
    if (GetColumnType(column) != CKARRAYTYPE_FLOAT || start < 0)
        return -1;
    for (std::size_t i = std::size_t(start); i < m_Rows.size(); ++i)
        if (BitsFloat(m_Rows[i][std::size_t(column)].bits) == key)
            return int(i);
    return -1;
}

bool CKDataArray::Sort(int column, bool ascending) {
    const CK_ARRAYTYPE t = GetColumnType(column);
    if (!ValidType(t))
        return false;
    const std::size_t c = std::size_t(column);
    auto less = [t, c](const Row &a, const Row &b) {
        switch (t) {
        case CKARRAYTYPE_INT:
            // The bits are unsigned; without the cast, -1 would be 0xFFFFFFFF and sort after every
            // positive number.
            return int(a[c].bits) < int(b[c].bits);
        case CKARRAYTYPE_FLOAT:
            return BitsFloat(a[c].bits) < BitsFloat(b[c].bits);
        case CKARRAYTYPE_OBJECT:
            // Objects are ordered by id, not by name.
            return a[c].bits < b[c].bits;
        default:
            return a[c].bytes < b[c].bytes;
        }
    };
    // Equal rows keep their order in both directions, so sorting by a second column and then by
    // the first gives a two-level order. Descending swaps the arguments instead of negating the
    // result, because a negated comparison would call equal rows less than each other.
    if (ascending)
        std::stable_sort(m_Rows.begin(), m_Rows.end(), less);
    else
        std::stable_sort(m_Rows.begin(), m_Rows.end(),
                         [&less](const Row &a, const Row &b) { return less(b, a); });
    m_IndexValid = false;
    return true;
}

// ---- Compositions -----------------------------------------------------------------

namespace {

// These words are the column types in saved files; changing one would make existing files fail to
// load.
const char *TypeName(CK_ARRAYTYPE t) {
    switch (t) {
    case CKARRAYTYPE_INT:
        return "int";
    case CKARRAYTYPE_FLOAT:
        return "float";
    case CKARRAYTYPE_STRING:
        return "string";
    case CKARRAYTYPE_OBJECT:
        return "object";
    case CKARRAYTYPE_PARAMETER:
        return "parameter";
    }
    return "";
}

// Searches through TypeName, so the two directions cannot drift apart. An unknown word gives type
// 0, which InsertColumn refuses.
CK_ARRAYTYPE TypeByName(const std::string &n) {
    for (int t = CKARRAYTYPE_INT; t <= CKARRAYTYPE_PARAMETER; ++t)
        if (n == TypeName(CK_ARRAYTYPE(t)))
            return CK_ARRAYTYPE(t);
    return CK_ARRAYTYPE(0);
}

} // namespace

bool CKDataArray::LoadData(const nlohmann::json &entry, CKCompositionReader &reader) {
    using nlohmann::json;
    if (!CKBeObject::LoadData(entry, reader))
        return false;
    auto cols = entry.find("columns");
    // Without columns there is nothing to hold a key or rows, so neither is looked at.
    if (cols == entry.end())
        return true;
    if (!cols->is_array() || cols->size() > 4096)
        return reader.Fail("\"columns\" must be a list");
    for (const json &c : *cols) {
        std::string name, type;
        if (!c.is_object() || !reader.ReadString(c, "name", name) ||
            !reader.ReadString(c, "type", type, true))
            return reader.Fail("a column needs a \"type\"");
        CKGUID guid;
        if (auto g = c.find("guid"); g != c.end()) {
            // The numbers are compared at 64 bits before being narrowed; otherwise 4294967296
            // would quietly become 0.
            if (!g->is_array() || g->size() != 2 || !(*g)[0].is_number_unsigned() ||
                !(*g)[1].is_number_unsigned() || (*g)[0].get<std::uint64_t>() > 0xFFFFFFFFu ||
                (*g)[1].get<std::uint64_t>() > 0xFFFFFFFFu)
                return reader.Fail("a column \"guid\" must be two 32-bit numbers");
            guid = CKGUID(CKDWORD((*g)[0].get<std::uint64_t>()), CKDWORD((*g)[1].get<std::uint64_t>()));
        }
        // Position -1 appends, so columns keep the order of the file.
        if (InsertColumn(-1, TypeByName(type), name.c_str(), guid) < 0)
            return reader.Fail("unknown column type \"" + type + "\" or parameter type");
    }
    int key = -1;
    if (!reader.ReadInt(entry, "key", key))
        return false;
    // Checked once the columns exist, and before SetKeyColumn, which would turn a wrong number
    // into no key without a word.
    if (key < -1 || key >= GetColumnCount())
        return reader.Fail("\"key\" is not a column");
    SetKeyColumn(key);
    auto rows = entry.find("rows");
    if (rows == entry.end())
        return true;
    if (!rows->is_array() || rows->size() > (1u << 20))
        return reader.Fail("\"rows\" must be a list");
    for (const json &r : *rows) {
        // ResolveData later reads the file's rows by column number and relies on this equal size.
        if (!r.is_array() || r.size() != m_Columns.size())
            return reader.Fail("every row must have one value per column");
        const int row = AddRow();
        for (std::size_t c = 0; c < r.size(); ++c) {
            const json &v = r[c];
            bool ok = false;
            float number = 0.0f;
            switch (m_Columns[c].type) {
            case CKARRAYTYPE_INT:
                // The range is tested at 64 bits, so 3000000000 is refused instead of wrapping to
                // a negative int.
                ok = v.is_number_integer() && v.get<std::int64_t>() >= INT32_MIN &&
                     v.get<std::int64_t>() <= INT32_MAX &&
                     SetElementValue(row, int(c), int(v.get<std::int64_t>()));
                break;
            case CKARRAYTYPE_FLOAT:
                ok = CKCompositionReader::AsFiniteFloat(v, number) && SetElementValue(row, int(c), number);
                break;
            case CKARRAYTYPE_STRING:
                ok = v.is_string() && SetElementStringValue(row, int(c), v.get<std::string>());
                break;
            case CKARRAYTYPE_OBJECT:
                ok = reader.CheckRef(v, CKCID_OBJECT, "rows"); // set once the objects exist
                break;
            case CKARRAYTYPE_PARAMETER:
                // Parameter values are kept in files as text and parsed by the column's type, the
                // reverse of what SaveData does.
                ok = v.is_string() && SetElementValueFromText(row, int(c), v.get<std::string>());
                break;
            }
            if (!ok)
                return reader.Fail("row " + std::to_string(row) + ", column " + std::to_string(c) +
                                   ": value does not fit the column");
        }
    }
    return true;
}

// Fills the object cells that LoadData only checked, now that references can be resolved. LoadData
// added the rows in file order, so row r of the file is row r here; going by column lets columns
// of other types be skipped whole.
void CKDataArray::ResolveData(const nlohmann::json &entry, CKCompositionReader &reader) {
    CKBeObject::ResolveData(entry, reader);
    auto rows = entry.find("rows");
    if (rows == entry.end())
        return;
    for (std::size_t c = 0; c < m_Columns.size(); ++c)
        if (m_Columns[c].type == CKARRAYTYPE_OBJECT)
            for (std::size_t r = 0; r < rows->size(); ++r)
                SetElementObject(int(r), int(c), reader.Resolve((*rows)[r][c]));
}

void CKDataArray::SaveData(nlohmann::json &entry, CKCompositionWriter &writer) const {
    using nlohmann::json;
    CKBeObject::SaveData(entry, writer);
    json cols = json::array();
    for (const Column &c : m_Columns) {
        json j{{"name", c.name}, {"type", TypeName(c.type)}};
        // Only parameter columns need their type named; for the others the word in "type" says
        // everything.
        if (c.type == CKARRAYTYPE_PARAMETER)
            j["guid"] = {c.parameter.d1, c.parameter.d2};
        cols.push_back(j);
    }
    entry["columns"] = cols;
    if (m_KeyColumn >= 0)
        entry["key"] = m_KeyColumn;
    json rows = json::array();
    for (int r = 0; r < GetRowCount(); ++r) {
        json row = json::array();
        for (int c = 0; c < GetColumnCount(); ++c) {
            const Cell &cell = m_Rows[std::size_t(r)][std::size_t(c)];
            switch (m_Columns[std::size_t(c)].type) {
            case CKARRAYTYPE_INT:
                // Cast back to signed, so that -1 is written as -1 and passes the range check on
                // loading.
                row.push_back(int(cell.bits));
                break;
            case CKARRAYTYPE_FLOAT:
                row.push_back(BitsFloat(cell.bits));
                break;
            case CKARRAYTYPE_STRING:
                row.push_back(cell.bytes);
                break;
            case CKARRAYTYPE_OBJECT:
                // Looked up by id at the time of saving, so an object destroyed in the meantime is
                // handed to the writer as null.
                row.push_back(writer.Ref(m_Context->GetObject(cell.bits)));
                break;
            case CKARRAYTYPE_PARAMETER: {
                // A temporary parameter of the column's type turns the raw bytes into text, the
                // form in which LoadData expects them.
                CKParameter p(m_Context);
                p.SetGUID(m_Columns[std::size_t(c)].parameter);
                p.SetValue(cell.bytes.data(), int(cell.bytes.size()));
                row.push_back(p.GetStringValue());
                break;
            }
            }
        }
        rows.push_back(row);
    }
    entry["rows"] = rows;
}

CK_REGISTER_CLASS(CKDataArray, CKCID_DATAARRAY, CKCID_BEOBJECT, "Data Array");
