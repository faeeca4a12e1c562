/*
 * Converts typed values between text and stored bytes, and holds those bytes for parameters that
 * may read through to another parameter. A static table ties a type GUID to a kind, a size, a
 * class and a text scale, and the kind picks the branch taken when a value is parsed, copied or
 * printed. SetGUID comes first: without a known type, SetStringValue and SetValueObject refuse.
 * Value reads go to the holder at the end of the source chain, while writes stay in the
 * parameter's own value. That value sits in the parameter itself or in a cell of a shared block,
 * and m_Value points at the one in use.
 */
#include "engine/CKParameter.h"

#include "engine/CKClass.h"
#include "engine/CKContext.h"
#include "engine/CKCurve.h"
#include "engine/CKMessageManager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

namespace {

using K = CKParameterKind;

// Searched from the top, so order matters where two rows share a class: Camera stands before
// Camera Object and is the one found for the camera class. For Floats the size must be four times
// the float count. The last column multiplies numbers read from text and divides them again when
// printed, so a percentage of "50" is held as 0.5.
constexpr std::array kTypes = {
    CKParameterTypeDesc{CKPGUID_NONE, "None", K::None, 0, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_VOIDBUF, "Void Buffer", K::Buffer, 0, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_INT, "Integer", K::Int, 4, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_FLOAT, "Float", K::Float, 4, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_BOOL, "Boolean", K::Bool, 4, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_STRING, "String", K::String, 1, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_VECTOR, "Vector", K::Floats, 12, 3, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_2DVECTOR, "2D Vector", K::Floats, 8, 2, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_QUATERNION, "Quaternion", K::Floats, 16, 4, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_EULERANGLES, "Euler Angles", K::Floats, 12, 3, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_ANGLE, "Angle", K::Angle, 4, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_PERCENTAGE, "Percentage", K::Float, 4, 0, 0, 0.01f},
    CKParameterTypeDesc{CKPGUID_TIME, "Time", K::Float, 4, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_COLOR, "Color", K::Floats, 16, 4, 0, 1.0f / 255.0f},
    CKParameterTypeDesc{CKPGUID_MESSAGE, "Message", K::Int, 4, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_POINTER, "Pointer", K::Pointer, int(sizeof(void *)), 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_DIRECTION, "Direction", K::Int, 4, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_COMPOPERATOR, "Comparison Operator", K::Int, 4, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_OBJECT, "Object", K::Object, 4, 0, CKCID_OBJECT, 1.0f},
    CKParameterTypeDesc{CKPGUID_3DENTITY, "3D Entity", K::Object, 4, 0, CKCID_3DENTITY, 1.0f},
    CKParameterTypeDesc{CKPGUID_3DOBJECT, "3D Object", K::Object, 4, 0, CKCID_3DOBJECT, 1.0f},
    CKParameterTypeDesc{CKPGUID_2DENTITY, "2D Entity", K::Object, 4, 0, CKCID_2DENTITY, 1.0f},
    CKParameterTypeDesc{CKPGUID_CHARACTER, "Character", K::Object, 4, 0, CKCID_CHARACTER, 1.0f},
    CKParameterTypeDesc{CKPGUID_BODYPART, "Body Part", K::Object, 4, 0, CKCID_BODYPART, 1.0f},
    CKParameterTypeDesc{CKPGUID_CAMERA, "Camera", K::Object, 4, 0, CKCID_CAMERA, 1.0f},
    CKParameterTypeDesc{CKPGUID_CAMERAOBJECT, "Camera Object", K::Object, 4, 0, CKCID_CAMERA, 1.0f},
    CKParameterTypeDesc{CKPGUID_LIGHT, "Light", K::Object, 4, 0, CKCID_LIGHT, 1.0f},
    CKParameterTypeDesc{CKPGUID_GROUP, "Group", K::Object, 4, 0, CKCID_GROUP, 1.0f},
    CKParameterTypeDesc{CKPGUID_SPRITE, "Sprite", K::Object, 4, 0, CKCID_SPRITE, 1.0f},
    CKParameterTypeDesc{CKPGUID_TEXTURE, "Texture", K::Object, 4, 0, CKCID_TEXTURE, 1.0f},
    CKParameterTypeDesc{CKPGUID_MATERIAL, "Material", K::Object, 4, 0, CKCID_MATERIAL, 1.0f},
    CKParameterTypeDesc{CKPGUID_MESH, "Mesh", K::Object, 4, 0, CKCID_MESH, 1.0f},
    CKParameterTypeDesc{CKPGUID_ANIMATION, "Animation", K::Object, 4, 0, CKCID_ANIMATION, 1.0f},
    CKParameterTypeDesc{CKPGUID_CURVE, "Curve", K::Object, 4, 0, CKCID_CURVE, 1.0f},
    CKParameterTypeDesc{CKPGUID_2DCURVE, "2D Curve", K::Buffer, 0, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_CURVEPOINT, "Curve Point", K::Object, 4, 0, CKCID_CURVEPOINT, 1.0f},
    CKParameterTypeDesc{CKPGUID_OBJECTARRAY, "Object Array", K::Buffer, 0, 0, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_SCRIPT, "Script", K::Object, 4, 0, CKCID_BEHAVIOR, 1.0f},
    CKParameterTypeDesc{CKPGUID_RECT, "Rectangle", K::Floats, 16, 4, 0, 1.0f},
    CKParameterTypeDesc{CKPGUID_REFLECTIONGROUPS, "Reflection Groups", K::Int, 4, 0, 0, 1.0f},
};

constexpr float kPi = 3.14159265358979323846f;

// The comparison operators by name, numbered from 1.
constexpr std::array<const char *, 6> kComparisonNames = {
    "Equal", "Not equal", "Less than", "Less or equal", "Greater than", "Greater or equal"};

// The direction codes by name, numbered from 1: +X, -X, +Y, -Y, +Z, -Z.
constexpr std::array<const char *, 6> kDirectionNames = {"X", "-X", "Y", "-Y", "Z", "-Z"};

// Strips spaces and tabs only; a line break stays and makes the number parsers fail.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool ParseInt(std::string_view s, int &v) {
    s = Trim(s);
    // std::from_chars takes a minus sign but no plus, so the plus is dropped first.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    // Declarations write defaults as C literals ("20.0f").
    if (s.size() > 1 && (s.back() == 'f' || s.back() == 'F') && s[s.size() - 2] != 'f' &&
        s[s.size() - 2] != 'F')
        s.remove_suffix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "20f" gives 20, but "20.0f" fails because the parse stops at
    // the point. On failure v may already hold the leading digits.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseFloat(std::string_view s, float &v) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    // Declarations write defaults as C literals ("20.0f").
    if (s.size() > 1 && (s.back() == 'f' || s.back() == 'F') && s[s.size() - 2] != 'f' &&
        s[s.size() - 2] != 'F')
        s.remove_suffix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // std::from_chars also reads "inf" and "nan" spellings; the finite check keeps them out of
    // stored values.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// Matches a whole name, ignoring case, and leaves value alone when none fits: "less than" is at
// index 2 and gives 3.
bool ComparisonFromName(std::string_view text, int &value) {
    text = Trim(text);
    for (std::size_t i = 0; i < kComparisonNames.size(); ++i) {
        const std::string_view name = kComparisonNames[i];
        if (text.size() == name.size() && strncasecmp(text.data(), name.data(), name.size()) == 0) {
            value = int(i) + 1;
            return true;
        }
    }
    return false;
}

bool DirectionFromName(std::string_view text, int &value) {
    text = Trim(text);
    // The table has no plus signs, so "+X" is cut to "X" and gives 1.
    if (text.size() == 2 && text.front() == '+')
        text.remove_prefix(1);
    for (std::size_t i = 0; i < kDirectionNames.size(); ++i)
        if (strncasecmp(text.data(), kDirectionNames[i], text.size()) == 0 &&
            text.size() == std::strlen(kDirectionNames[i])) {
            value = int(i) + 1;
            return true;
        }
    return false;
}

// Replaces whatever out held with exactly the bytes of v.
template <class T> void Put(std::vector<CKBYTE> &out, const T &v) {
    out.resize(sizeof(T));
    std::memcpy(out.data(), &v, sizeof(T));
}

// "1m 5s 250ms", any part optional, or a plain number of milliseconds.
bool ParseTime(std::string_view s, float &ms) {
    s = Trim(s);
    float plain;
    // A plain number has to be tried first, since the loop below insists on a unit after each
    // number. This is also the only way to give a negative time.
    if (ParseFloat(s, plain)) {
        ms = plain;
        return true;
    }
    float total = 0.0f;
    bool any = false;
    while (!s.empty()) {
        std::size_t n = 0;
        while (n < s.size() && (std::isdigit(static_cast<unsigned char>(s[n])) || s[n] == '.'))
            ++n;
        std::size_t u = n;
        while (u < s.size() && std::isalpha(static_cast<unsigned char>(s[u])))
            ++u;
        float value;
        // The unit must follow its number directly: "5s" works, "5 s" leaves the unit empty and
        // fails. "1m 5s 250ms" adds up to 60000 + 5000 + 250 = 65250.
        if (n == 0 || !ParseFloat(s.substr(0, n), value))
            return false;
        std::string_view unit = s.substr(n, u - n);
        if (unit == "m")
            total += value * 60000.0f;
        else if (unit == "s")
            total += value * 1000.0f;
        else if (unit == "ms")
            total += value;
        else
            return false;
        any = true;
        s = Trim(s.substr(u));
    }
    ms = total;
    // False for empty text, so a caller that accepts empty text as zero has to test for it first.
    return any;
}

} // namespace

const CKParameterTypeDesc *CKGetParameterTypeOfClass(CK_CLASSID cid) {
    // The outer loop climbs from the class to its parents and the inner one scans the whole table
    // at each step, so the nearest class with a type wins over a more general one.
    for (const CKClassDesc *desc = CKGetClassDesc(cid); desc; desc = CKGetClassDesc(desc->parent))
        for (const auto &t : kTypes)
            if (t.kind == CKParameterKind::Object && t.cid == desc->id)
                return &t;
    return nullptr;
}

bool CKIsParameterTypeDerivedFrom(CKGUID type, CKGUID base) {
    // Equal GUIDs match before any lookup, so a type missing from the table still matches itself.
    if (type == base)
        return true;
    const CKParameterTypeDesc *derived = CKGetParameterType(type);
    const CKParameterTypeDesc *parent = CKGetParameterType(base);
    return derived && parent && derived->kind == CKParameterKind::Object &&
           parent->kind == CKParameterKind::Object && CKIsChildClassOf(derived->cid, parent->cid);
}

// The result points into the static table and stays valid for the whole run, which is why a
// parameter can keep it.
const CKParameterTypeDesc *CKGetParameterType(CKGUID guid) {
    for (const auto &t : kTypes)
        if (t.guid == guid)
            return &t;
    return nullptr;
}

// Empty text gives the type's default, and SetGUID relies on that to reset a value. On false, out
// may already be cleared or overwritten, so callers parse into a temporary and copy it only on
// success.
bool CKParseParameterText(const CKParameterTypeDesc &type, std::string_view text, std::vector<CKBYTE> &out) {
    switch (type.kind) {
    case K::None:
        out.clear();
        return true;
    case K::Int: {
        int v = 0;
        // Names are tried before numbers; a failed lookup leaves v at 0 and the text goes on to
        // ParseInt, so "3" and "Less than" store the same comparison.
        if ((type.guid == CKPGUID_COMPOPERATOR && ComparisonFromName(text, v)) ||
            (type.guid == CKPGUID_DIRECTION && DirectionFromName(text, v))) {
            Put(out, v);
            return true;
        }
        // A message left empty names none: -1, as message type 0 is a real
        // message (the first one registered).
        if (type.guid == CKPGUID_MESSAGE && Trim(text).empty())
            v = -1;
        if (!Trim(text).empty() && !ParseInt(text, v))
            return false;
        Put(out, v);
        return true;
    }
    case K::Bool: {
        std::string_view t = Trim(text);
        int v = 0;
        if (strncasecmp(t.data(), "TRUE", 4) == 0 && t.size() == 4)
            v = 1;
        else if (t.empty() || (t.size() == 5 && strncasecmp(t.data(), "FALSE", 5) == 0))
            v = 0;
        else if (!ParseInt(t, v))
            return false;
        // Any nonzero number is stored as 1, so "7" reads back as TRUE.
        Put(out, int(v != 0));
        return true;
    }
    case K::Float: {
        float v = 0.0f;
        if (type.guid == CKPGUID_TIME) {
            if (!Trim(text).empty() && !ParseTime(text, v))
                return false;
        } else if (!Trim(text).empty() && !ParseFloat(text, v))
            return false;
        // Turns text units into stored units: "50" as a percentage becomes 0.5, while a time has
        // scale 1 and stays in milliseconds.
        Put(out, v * type.textScale);
        return true;
    }
    case K::Angle: {
        // "turns:degrees" or plain degrees.
        std::string_view t = Trim(text);
        float turns = 0.0f, degrees = 0.0f;
        std::size_t colon = t.find(':');
        if (colon != std::string_view::npos) {
            // With a colon both halves are required, so "1:" is refused.
            if (!ParseFloat(t.substr(0, colon), turns) || !ParseFloat(t.substr(colon + 1), degrees))
                return false;
        } else if (!t.empty() && !ParseFloat(t, degrees))
            return false;
        // "1:90" is 360 + 90 = 450 degrees, about 7.854 radians. Whole turns are kept, not wrapped
        // away.
        Put(out, (turns * 360.0f + degrees) * kPi / 180.0f);
        return true;
    }
    case K::String:
        // Strings are stored untrimmed, and the added zero means that even an empty string has one
        // byte.
        out.assign(text.begin(), text.end());
        out.push_back(0);
        return true;
    case K::Floats: {
        // Components missing from the text stay zero: "1,2" for a vector gives 1, 2, 0.
        std::vector<float> values(std::size_t(type.floatCount), 0.0f);
        std::string_view t = Trim(text);
        int i = 0;
        while (!t.empty()) {
            // More numbers than the type holds is an error. A single trailing comma is accepted,
            // because nothing is left to parse after it.
            if (i >= type.floatCount)
                return false;
            std::size_t comma = t.find(',');
            if (!ParseFloat(t.substr(0, comma), values[std::size_t(i)]))
                return false;
            // Colour text runs to 255, so "255,0,0,255" is stored as 1, 0, 0, 1.
            values[std::size_t(i)] *= type.textScale;
            ++i;
            t = comma == std::string_view::npos ? std::string_view() : t.substr(comma + 1);
        }
        out.resize(values.size() * sizeof(float));
        std::memcpy(out.data(), values.data(), out.size());
        return true;
    }
    case K::Object:
        // Objects are set by reference, not by text; the only text is "no object".
        Put(out, CK_ID(0));
        return Trim(text).empty() || Trim(text) == "NULL";
    case K::Pointer:
        Put(out, static_cast<void *>(nullptr));
        return Trim(text).empty() || Trim(text) == "NULL";
    case K::Buffer:
        out.clear();
        if (type.guid == CKPGUID_2DCURVE) {
            // "x,y;x,y;...": stored as the points' float pairs.
            CK2dCurve curve;
            if (!curve.FromText(Trim(text)))
                return false;
            // Only the x and y of each control point are kept, eight bytes a point, so two points
            // take 16 bytes.
            for (int i = 0; i < curve.GetControlPointCount(); ++i)
                for (float v : {curve.GetControlPoint(i)->x, curve.GetControlPoint(i)->y}) {
                    const auto *b = reinterpret_cast<const CKBYTE *>(&v);
                    out.insert(out.end(), b, b + sizeof v);
                }
            return true;
        }
        return Trim(text).empty();
    }
    return false;
}

void CKParameterBytes::Assign(const CKBYTE *bytes, std::size_t size) {
    // The resize comes first because data() chooses between inline and heap storage by the current
    // size.
    Resize(size);
    if (size)
        std::memmove(data(), bytes, size);
}

// Keeps the first bytes that fit both sizes. There is no spare capacity: each change to a
// different size above the inline limit allocates again, and pointers from data() must not be held
// across a resize.
void CKParameterBytes::Resize(std::size_t size) {
    if (size == m_Size)
        return;
    const std::size_t kept = std::min(size, m_Size);
    if (size <= kInline) {
        // Going from 20 bytes to 8, the first 8 are copied back before the heap block is freed
        // below.
        if (m_Size > kInline)
            std::memcpy(m_Inline, m_Heap.get(), kept);
        // Clears the whole inline tail, when shrinking too, so a later growth from 4 to 12 bytes
        // shows zeros and not old data.
        std::memset(m_Inline + kept, 0, kInline - kept);
        m_Heap.reset();
    } else {
        auto heap = std::make_unique<CKBYTE[]>(size); // zeroed
        // data() still answers for the old size here, which is why m_Size changes only at the end.
        std::memcpy(heap.get(), data(), kept);
        m_Heap = std::move(heap);
    }
    m_Size = size;
}

namespace {
// One cache line holds the first values whole: a block reads its first few
// parameters together.
constexpr std::align_val_t kLine{64};
} // namespace

std::shared_ptr<CKParameterValue[]> CKMakeParameterValues(std::size_t count) {
    // Memory taken with an alignment argument has to be given back with the same one, hence the
    // custom deleter below. It also captures the count, as it must destroy each value itself.
    auto *values = static_cast<CKParameterValue *>(::operator new(count * sizeof(CKParameterValue), kLine));
    std::uninitialized_value_construct_n(values, count);
    return std::shared_ptr<CKParameterValue[]>(values, [count](CKParameterValue *p) {
        std::destroy_n(p, count);
        ::operator delete(p, kLine);
    });
}

CKParameter::~CKParameter() {
    // The cell stays in its block until the block goes: its bytes go now.
    if (m_Block)
        *m_Value = CKParameterValue();
}

// The old place is emptied after the copy, so heap bytes are not held twice. m_Block is replaced
// last: it may hold the final reference to the block the old cell lived in.
void CKParameter::MoveValueTo(std::shared_ptr<CKParameterValue[]> block, std::size_t index) {
    CKParameterValue &cell = block[index];
    cell = *m_Value;
    *m_Value = CKParameterValue();
    m_Value = &cell;
    m_Block = std::move(block);
}

// An unknown GUID leaves the parameter without a description and with an empty value. The source
// link is not touched, so a parameter with a source goes on reading from it.
void CKParameter::SetGUID(CKGUID type) {
    m_Type = type;
    m_Desc = CKGetParameterType(type);
    const bool fixedSize = m_Desc && m_Desc->kind != K::String && m_Desc->kind != K::Buffer;
    // ReadHeld compares this with the actual byte count to do without the type. Strings and
    // buffers get 0, which sends them to the full path in GetValue.
    m_Value->readSize = fixedSize ? std::max(m_Desc->size, 0) : 0;
    m_Value->data.clear();
    std::vector<CKBYTE> zero;
    if (m_Desc && CKParseParameterText(*m_Desc, "", zero))
        m_Value->data = zero;
}

// Called only when a source id is set. If that object no longer exists, the loop ends at once and
// the parameter's own value is used.
const CKParameter *CKParameter::SourceValueHolder() const {
    // Sources chain at most a few steps; the bound stops a cycle.
    const CKParameter *p = this;
    for (int i = 0; i < 8; ++i) {
        CKParameter *s = p->GetRealSource();
        if (!s)
            break;
        p = s;
    }
    return p;
}

CKParameter *CKParameter::GetImmediateSource() const {
    CKObject *o = m_Context ? m_Context->GetObject(m_Value->source) : nullptr;
    // Both classes are tested because inputs are registered under the object class, not under the
    // parameter class, although the C++ type derives from CKParameter and the cast holds for both.
    if (o && (o->IsInstanceOf(CKCID_PARAMETER) || o->IsInstanceOf(CKCID_PARAMETERIN)))
        return static_cast<CKParameter *>(o);
    return nullptr;
}

// If input A shares input B and B reads output P, A gets P. If B has no source, A gets B itself,
// whose own value then counts.
CKParameter *CKParameter::GetRealSource() const {
    // Through shared sources (inputs) to the first that has no source of its
    // own, or is no input; the bound stops a cycle.
    CKParameter *p = GetImmediateSource();
    for (int i = 0; i < 8 && p && p->GetClassID() == CKCID_PARAMETERIN; ++i) {
        CKParameter *next = p->GetImmediateSource();
        if (!next || next == this)
            break;
        p = next;
    }
    return p;
}

// Direct and shared source use the same id field; the class of the object found tells them apart,
// so at most one of the two getters returns non-null.
CKParameter *CKParameterIn::GetDirectSource() const {
    CKParameter *s = GetImmediateSource();
    return s && s->GetClassID() != CKCID_PARAMETERIN ? s : nullptr;
}

CKParameterIn *CKParameterIn::GetSharedSource() const {
    CKParameter *s = GetImmediateSource();
    return s && s->GetClassID() == CKCID_PARAMETERIN ? static_cast<CKParameterIn *>(s) : nullptr;
}

CKObject *CKParameter::GetOwner() const {
    return m_Context ? m_Context->GetObject(m_Owner) : nullptr;
}

void CKParameter::SetOwner(CKObject *owner) {
    m_Owner = owner ? owner->GetID() : 0;
}

void CKParameter::SetDirectSource(CKParameter *source) {
    // A null source or the parameter itself clears the link. The own bytes stay as they were and
    // are read again once no source is set.
    m_Value->source = source && source != this ? source->GetID() : 0;
}

const void *CKParameter::GetReadDataPtr() const {
    // An empty value reads as 16 zero bytes, enough for the largest fixed-size type in the table.
    static const CKBYTE kEmpty[16] = {};
    const CKParameter *h = GetValueHolder();
    return h->m_Value->data.empty() ? kEmpty : h->m_Value->data.data();
}

// Gives the parameter's own bytes even when it reads from a source. With no bytes stored it gives
// a scratch area shared by all parameters, so writes there are not kept; SetValue is what gives a
// value its size.
void *CKParameter::GetWriteDataPtr() {
    static CKBYTE scratch[16];
    if (m_Value->data.empty()) {
        std::memset(scratch, 0, sizeof scratch);
        return scratch;
    }
    return m_Value->data.data();
}

CKERROR CKParameter::GetValue(void *buffer) const {
    if (ReadOwnValue(buffer))
        return CK_OK;
    if (!buffer)
        return CKERR_INVALIDPARAMETER;
    const CKParameter *h = GetValueHolder();
    // The reader's type decides the copy, not the holder's.
    if (m_Desc && m_Desc->kind == K::String) {
        const std::size_t n = std::min<std::size_t>(
            h->m_Value->data.empty() ? 0
                                     : std::strlen(reinterpret_cast<const char *>(h->m_Value->data.data())),
            255);
        std::memcpy(buffer, h->m_Value->data.data(), n);
        static_cast<char *>(buffer)[n] = 0;
        return CK_OK;
    }
    // A source of another type never writes past what this type holds.
    std::size_t n = h->m_Value->data.size();
    // A float reading from a vector source copies 4 of its 12 bytes. A shorter source copies fewer
    // bytes and leaves the rest of buffer as it was.
    if (m_Desc && m_Desc->kind != K::Buffer && m_Desc->size > 0)
        n = std::min(n, std::size_t(m_Desc->size));
    if (n)
        std::memcpy(buffer, h->m_Value->data.data(), n);
    return CK_OK;
}

// Writes the own value only; while a source is set, reads do not show it.
CKERROR CKParameter::SetValue(const void *buffer, int size) {
    if (!buffer && size != 0)
        return CKERR_INVALIDPARAMETER;
    if (m_Desc && m_Desc->kind == K::String) {
        const char *text = static_cast<const char *>(buffer);
        // A given size is an upper limit, and the text still ends at its first zero. Null with
        // size 0 stores an empty string.
        std::size_t n = size > 0 ? strnlen(text, std::size_t(size)) : (text ? std::strlen(text) : 0);
        m_Value->data.resize(n + 1);
        if (n)
            std::memcpy(m_Value->data.data(), text, n);
        m_Value->data[n] = 0;
        return CK_OK;
    }
    if (size <= 0)
        size = m_Desc ? m_Desc->size : 0;
    // Buffer types have no size in the table, so their callers must pass one.
    if (size <= 0)
        return CKERR_INVALIDSIZE;
    // An explicit size is stored as given, even for a fixed-size type; ReadHeld then sees a
    // mismatch and leaves the read to GetValue.
    if (m_Value->data.size() != std::size_t(size))
        m_Value->data.resize(std::size_t(size));
    std::memcpy(m_Value->data.data(), buffer, std::size_t(size));
    return CK_OK;
}

CKObject *CKParameter::GetValueObject() const {
    const CKParameter *h = GetValueHolder();
    // The holder's type is checked here, so an id is taken only from a value that really is an
    // object reference.
    if (!h->m_Desc || h->m_Desc->kind != K::Object || h->m_Value->data.size() != sizeof(CK_ID) || !m_Context)
        return nullptr;
    CK_ID id;
    std::memcpy(&id, h->m_Value->data.data(), sizeof id);
    return m_Context->GetObject(id);
}

CKERROR CKParameter::SetValueObject(CKObject *object) {
    if (!m_Desc || m_Desc->kind != K::Object)
        return CKERR_INVALIDPARAMETERTYPE;
    // Checks the class against the type's class before the id is stored; null is allowed and
    // stored as id 0.
    if (object && !object->IsInstanceOf(m_Desc->cid))
        return CKERR_INVALIDPARAMETERTYPE;
    CK_ID id = object ? object->GetID() : 0;
    return SetValue(&id, sizeof id);
}

// Copies the bytes that source currently reads, through its own sources. The type and source link
// of this parameter stay, so the two types should have the same layout.
CKERROR CKParameter::CopyValue(const CKParameter *source) {
    if (!source)
        return CKERR_INVALIDPARAMETER;
    const CKParameter *h = source->GetValueHolder();
    m_Value->data = h->m_Value->data;
    return CK_OK;
}

bool CKParameter::SetStringValue(std::string_view text) {
    if (!m_Desc)
        return false;
    // A message is named by its type's name, which the context's message
    // manager numbers (registering a new name).
    const std::string_view trimmed = Trim(text);
    // Names need the context, which the plain text parser does not have, so they are handled here.
    // Text starting with a digit is parsed as a number, and empty text goes on to the parser and
    // becomes -1.
    if (m_Type == CKPGUID_MESSAGE && !trimmed.empty() &&
        !(trimmed.front() >= '0' && trimmed.front() <= '9')) {
        CKMessageManager *messages = m_Context->GetMessageManager();
        const int type = messages ? messages->AddMessageType(std::string(trimmed).c_str()) : -1;
        if (type < 0)
            return false;
        m_Value->data.resize(sizeof type);
        std::memcpy(m_Value->data.data(), &type, sizeof type);
        return true;
    }
    // Parsed aside so that text that does not fit leaves the old value in place.
    std::vector<CKBYTE> bytes;
    if (!CKParseParameterText(*m_Desc, text, bytes))
        return false;
    m_Value->data = bytes;
    return true;
}

std::vector<CK_ID> CKParameter::GetObjectArray() const {
    if (m_Type != CKPGUID_OBJECTARRAY)
        return {};
    const CKParameterBytes &data = GetValueHolder()->m_Value->data;
    // Bytes at the end too few for a whole id are dropped.
    std::vector<CK_ID> ids(data.size() / sizeof(CK_ID));
    if (!ids.empty())
        std::memcpy(ids.data(), data.data(), ids.size() * sizeof(CK_ID));
    return ids;
}

// Does not raise the change count; a caller whose readers compare counts calls DataChanged itself.
bool CKParameter::SetObjectArray(const std::vector<CK_ID> &ids) {
    if (m_Type != CKPGUID_OBJECTARRAY)
        return false;
    // Handled apart because SetValue refuses size 0 for a type without a fixed size.
    if (ids.empty()) {
        m_Value->data.clear();
        return true;
    }
    return SetValue(ids.data(), int(ids.size() * sizeof(CK_ID))) == CK_OK;
}

// Formats the holder's bytes by this parameter's type, undoing the scale used in parsing.
std::string CKParameter::GetStringValue() const {
    const CKParameter *h = GetValueHolder();
    if (!m_Desc || h->m_Value->data.empty())
        return {};
    const CKBYTE *d = h->m_Value->data.data();
    char buf[64];
    switch (m_Desc->kind) {
    case K::Int: {
        int v;
        std::memcpy(&v, d, 4);
        // Codes outside the name table are printed as numbers, which the parser reads back.
        if (m_Desc->guid == CKPGUID_COMPOPERATOR && v >= 1 && v <= int(kComparisonNames.size()))
            return kComparisonNames[std::size_t(v - 1)];
        if (m_Desc->guid == CKPGUID_DIRECTION && v >= 1 && v <= int(kDirectionNames.size()))
            return kDirectionNames[std::size_t(v - 1)];
        // No message prints as empty text, which parses back to -1.
        if (m_Desc->guid == CKPGUID_MESSAGE && v < 0)
            return {};
        if (m_Desc->guid == CKPGUID_MESSAGE && m_Context->GetMessageManager())
            if (CKSTRING name = m_Context->GetMessageManager()->GetMessageTypeName(v))
                return name;
        return std::to_string(v);
    }
    case K::Bool: {
        int v;
        std::memcpy(&v, d, 4);
        return v ? "TRUE" : "FALSE";
    }
    case K::Float:
    case K::Angle: {
        float v;
        std::memcpy(&v, d, 4);
        if (m_Desc->kind == K::Angle)
            v = v * 180.0f / kPi;
        else
            v /= m_Desc->textScale;
        // Nine significant digits are enough to bring a 32-bit float back unchanged from its text.
        std::snprintf(buf, sizeof buf, "%.9g", double(v));
        return buf;
    }
    case K::String:
        return std::string(reinterpret_cast<const char *>(d));
    case K::Floats: {
        std::string s;
        // The size test stops at the bytes really held: a vector reading a 2D vector source has 8
        // bytes and prints two numbers.
        for (int i = 0; i < m_Desc->floatCount && std::size_t(i * 4 + 4) <= h->m_Value->data.size(); ++i) {
            float v;
            std::memcpy(&v, d + i * 4, 4);
            std::snprintf(buf, sizeof buf, "%.9g", double(v / m_Desc->textScale));
            if (i)
                s += ',';
            s += buf;
        }
        return s;
    }
    case K::Buffer:
        if (m_Desc->guid == CKPGUID_2DCURVE) {
            CK2dCurve curve;
            curve.ReadFrom(h);
            return curve.ToText();
        }
        return {};
    // Object references and pointers have no text form, so they cannot be carried over through
    // text.
    default:
        return {};
    }
}

CK_REGISTER_CLASS(CKParameter, CKCID_PARAMETER, CKCID_OBJECT, "Parameter");
// These static objects register the classes during static initialisation, before any parameter can
// be made by class id.
static const CKClassRegistrar g_ParameterOutRegistrar{
    CKClassDesc{CKCID_PARAMETEROUT, CKCID_PARAMETER, "Parameter Out", &CKMakeObject<CKParameterOut>}};
static const CKClassRegistrar g_ParameterLocalRegistrar{CKClassDesc{
    CKCID_PARAMETERLOCAL, CKCID_PARAMETEROUT, "Local Parameter", &CKMakeObject<CKParameterLocal>}};
// The parent here is the object class, so tests for the parameter class do not cover inputs;
// GetImmediateSource checks for them separately.
static const CKClassRegistrar g_ParameterInRegistrar{
    CKClassDesc{CKCID_PARAMETERIN, CKCID_OBJECT, "Parameter In", &CKMakeObject<CKParameterIn>}};
