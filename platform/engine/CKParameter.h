#pragma once
// Parameters: typed values of behaviours (input, output, local, setting) named
// by parameter-type GUIDs. Values are held as bytes the way blocks read them:
// int and bool as 32-bit ints, float, angle (radians), time (ms) and
// percentage (0..1) as floats, vectors as floats, colours as four floats 0..1,
// strings with their terminating zero, objects as CK_ID, pointers as void*.

#include "engine/CKObject.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The value bytes of a parameter. Small values (numbers, vectors, colours,
// object ids) live inside the parameter, so that reading one touches no other
// memory; strings, matrices and arrays live on the heap. Bytes a resize adds
// are zero.
class CKParameterBytes {
public:
    CKParameterBytes() = default;
    CKParameterBytes(const CKParameterBytes &other) { Assign(other.data(), other.size()); }
    CKParameterBytes &operator=(const CKParameterBytes &other) {
        if (this != &other)
            Assign(other.data(), other.size());
        return *this;
    }
    CKParameterBytes &operator=(const std::vector<CKBYTE> &bytes) {
        Assign(bytes.data(), bytes.size());
        return *this;
    }

    const CKBYTE *data() const { return m_Size <= kInline ? m_Inline : m_Heap.get(); }
    CKBYTE *data() { return m_Size <= kInline ? m_Inline : m_Heap.get(); }
    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    CKBYTE &operator[](std::size_t index) { return data()[index]; }
    void clear() { Resize(0); }
    void resize(std::size_t size) { Resize(size); }

private:
    static constexpr std::size_t kInline = 16;
    void Assign(const CKBYTE *bytes, std::size_t size);
    void Resize(std::size_t size);

    std::size_t m_Size = 0;
    CKBYTE m_Inline[kInline] = {};
    std::unique_ptr<CKBYTE[]> m_Heap;
};

// What a read of a parameter touches: where the value comes from, and the
// value. A behaviour built from a prototype keeps the values of its
// parameters side by side in one block (locals, inputs, outputs), so that a
// block reading a few of them each frame touches one or two cache lines.
struct CKParameterValue {
    // A number, vector, id or pointer held here (no source) is copied
    // without a call or a look at the type. False, nothing copied, for any
    // other value.
    bool ReadHeld(void *buffer) const;

    CK_ID source = 0;
    // The bytes a read copies for a type of fixed size; 0 for the others
    // (strings, buffers, none).
    int readSize = 0;
    CKParameterBytes data;
};

// Values side by side, each kept by whoever uses it: the block goes with the
// last of them, so a parameter outlives the behaviour that made it (or goes
// before it) safely.
std::shared_ptr<CKParameterValue[]> CKMakeParameterValues(std::size_t count);

// Parameter types used by the game's blocks.
inline constexpr CKGUID CKPGUID_NONE{0x1cb10760, 0x419f50c5};
inline constexpr CKGUID CKPGUID_VOIDBUF{0x4d082c90, 0x0c8339a2};
inline constexpr CKGUID CKPGUID_INT{0x5a5716fd, 0x44e276d7};
inline constexpr CKGUID CKPGUID_FLOAT{0x47884c3f, 0x432c2c20};
inline constexpr CKGUID CKPGUID_BOOL{0x1ad52a8e, 0x5e741920};
inline constexpr CKGUID CKPGUID_STRING{0x6bd010e2, 0x115617ea};
inline constexpr CKGUID CKPGUID_VECTOR{0x48824eae, 0x2fe47960};
inline constexpr CKGUID CKPGUID_2DVECTOR{0x4efcb34a, 0x6079e42f};
inline constexpr CKGUID CKPGUID_QUATERNION{0x06c439ee, 0x45b50fc2};
inline constexpr CKGUID CKPGUID_EULERANGLES{0x13b01b3c, 0x1942583e};
inline constexpr CKGUID CKPGUID_ANGLE{0x11262cf5, 0x30b0233a};
inline constexpr CKGUID CKPGUID_PERCENTAGE{0xf3c84b4e, 0x0ffacc34};
inline constexpr CKGUID CKPGUID_TIME{0x54b4422b, 0x730f0f4f};
inline constexpr CKGUID CKPGUID_COLOR{0x57d42fee, 0x7cbb3b91};
inline constexpr CKGUID CKPGUID_MESSAGE{0x03881e12, 0x5ba34e2b};
inline constexpr CKGUID CKPGUID_POINTER{0x50766059, 0x159d4bde};
inline constexpr CKGUID CKPGUID_DIRECTION{0x0286652d, 0x5ea709c2};
inline constexpr CKGUID CKPGUID_COMPOPERATOR{0x79b90856, 0x75d070ff};
inline constexpr CKGUID CKPGUID_OBJECT{0x71d80779, 0x402f42f3};
inline constexpr CKGUID CKPGUID_3DENTITY{0x5b8a05d5, 0x31ea28d4};
inline constexpr CKGUID CKPGUID_3DOBJECT{0x362e4df8, 0x17443539};
inline constexpr CKGUID CKPGUID_2DENTITY{0x181671e3, 0x1bdc1503};
inline constexpr CKGUID CKPGUID_CHARACTER{0x35985c64, 0x51af1372};
inline constexpr CKGUID CKPGUID_BODYPART{0x4ba1010e, 0x7abd6d02};
inline constexpr CKGUID CKPGUID_CAMERA{0x3cf24d6f, 0x216204f9};
// A second camera type that compositions declare for an object parameter
// holding any camera.
inline constexpr CKGUID CKPGUID_CAMERAOBJECT{0x11d87565, 0x5d0b7989};
inline constexpr CKGUID CKPGUID_LIGHT{0x4b6d412f, 0x5d1e1416};
inline constexpr CKGUID CKPGUID_GROUP{0x5c0f151b, 0x6f0547fd};
inline constexpr CKGUID CKPGUID_SPRITE{0x577e2ea8, 0x5b901969};
inline constexpr CKGUID CKPGUID_TEXTURE{0x155b2870, 0x183679f8};
inline constexpr CKGUID CKPGUID_MATERIAL{0x55ab12cd, 0x22ae6a8b};
inline constexpr CKGUID CKPGUID_MESH{0x24535345, 0x65d15229};
inline constexpr CKGUID CKPGUID_ANIMATION{0x5bfa474d, 0x19e60236};
inline constexpr CKGUID CKPGUID_CURVE{0x1072130b, 0x1f9572ba};
inline constexpr CKGUID CKPGUID_2DCURVE{0x20ad345d, 0x1afb25b1};
inline constexpr CKGUID CKPGUID_CURVEPOINT{0x5cc5194f, 0x72342879};
inline constexpr CKGUID CKPGUID_OBJECTARRAY{0x71df7142, 0xc437133a};
inline constexpr CKGUID CKPGUID_SCRIPT{0x7ea4176d, 0x1b405d30};
// A rectangle: left, top, right, bottom.
inline constexpr CKGUID CKPGUID_RECT{0x7ab20d20, 0x693044a9};
// A flags type the game's compositions declare (the reflection groups of
// mirrors): read as a 32-bit mask.
inline constexpr CKGUID CKPGUID_REFLECTIONGROUPS{0x4a5d4963, 0x4d28883f};

enum class CKParameterKind {
    None,  // no value
    Int,   // also enumerations and messages
    Float, // also percentage (0..1 from "0".."100") and time (ms)
    Angle, // radians; text "turns:degrees" or degrees
    Bool,  // "TRUE"/"FALSE"
    String,
    Floats,  // vectors, 2D vectors, quaternions, euler angles, colours
    Object,  // CK_ID of an object of a class
    Pointer, // a void* that is never saved
    Buffer,  // raw bytes
};

struct CKParameterTypeDesc {
    CKGUID guid;
    const char *name;
    CKParameterKind kind;
    int size;        // bytes; strings and buffers vary
    int floatCount;  // for Floats
    CK_CLASSID cid;  // for Object
    float textScale; // for Floats: colour text is 0..255
};

// Null for an unknown type GUID.
const CKParameterTypeDesc *CKGetParameterType(CKGUID guid);
// The parameter type of a class's objects: the type of the class or of its
// nearest parent class that has one; null when none (the parameter manager's
// class-to-type).
const CKParameterTypeDesc *CKGetParameterTypeOfClass(CK_CLASSID cid);
// Whether a value of one type may stand where the other is asked for: object
// types follow their classes' hierarchy, other types only match themselves.
bool CKIsParameterTypeDerivedFrom(CKGUID type, CKGUID base);

class CKParameter : public CKObject {
public:
    explicit CKParameter(CKContext *context) : CKObject(context) {}
    ~CKParameter() override;

    CKGUID GetGUID() const { return m_Type; }
    const CKParameterTypeDesc *GetTypeDesc() const { return m_Desc; }
    // Changes the type and resets the value to the type's zero.
    void SetGUID(CKGUID type);

    // Value of this parameter, or of its source when it has one that still exists.
    const CKParameter *GetValueHolder() const { return m_Value->source == 0 ? this : SourceValueHolder(); }
    CKParameter *GetRealSource() const;
    void SetDirectSource(CKParameter *source);
    // The behaviour (or other object) the parameter belongs to.
    CKObject *GetOwner() const;
    void SetOwner(CKObject *owner);

    int GetDataSize() const { return int(GetValueHolder()->m_Value->data.size()); }
    // Pointer to the value bytes; strings are zero-terminated. Never null.
    const void *GetReadDataPtr() const;
    void *GetWriteDataPtr();
    // Copies the value into buffer. Strings are cut to 255 characters plus the
    // terminating zero, so buffer needs 256 bytes; other types need their size.
    CKERROR GetValue(void *buffer) const;
    // The engine's frame reads: a number, vector, id or pointer the parameter
    // holds itself is copied without a call or a look at the type. False,
    // nothing copied, for any other value.
    bool ReadOwnValue(void *buffer) const { return m_Value->ReadHeld(buffer); }
    // size 0: the type's size (strings: up to the zero).
    CKERROR SetValue(const void *buffer, int size = 0);
    CKObject *GetValueObject() const;
    CKERROR SetValueObject(CKObject *object);
    CKERROR CopyValue(const CKParameter *source);

    // Text form: the same syntax as the defaults of block declarations.
    bool SetStringValue(std::string_view text);
    std::string GetStringValue() const;

    // An object array's ids (CKPGUID_OBJECTARRAY); empty for any other type.
    std::vector<CK_ID> GetObjectArray() const;
    // False, nothing changed, for a parameter of another type.
    bool SetObjectArray(const std::vector<CK_ID> &ids);
    // Moves the value into a cell of a block of values (see
    // CKParameterValue); done while the parameter is being made, before
    // anyone holds a pointer into its value.
    void MoveValueTo(std::shared_ptr<CKParameterValue[]> block, std::size_t index);
    const CKParameterValue &Value() const { return *m_Value; }

    // Tells whoever reads the parameter that its value changed in place
    // (an object array filled or emptied); readers compare change counts.
    void DataChanged() { ++m_ChangeCount; }
    unsigned GetChangeCount() const { return m_ChangeCount; }

protected:
    // The parameter (or input) this one reads from; null when none.
    CKParameter *GetImmediateSource() const;

private:
    const CKParameter *SourceValueHolder() const;

    // What a read touches: its own value, or a cell of a block it shares.
    CKParameterValue *m_Value = &m_OwnValue;
    CKParameterValue m_OwnValue;
    std::shared_ptr<CKParameterValue[]> m_Block;
    const CKParameterTypeDesc *m_Desc = nullptr;
    CKGUID m_Type;
    CK_ID m_Owner = 0;
    unsigned m_ChangeCount = 0;
};

// Inlined into a caller whose buffer has one size, the copies of the other
// sizes (never taken for it) would be reported as out of its bounds.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
inline bool CKParameterValue::ReadHeld(void *buffer) const {
    if (source != 0 || !buffer || std::size_t(readSize) != data.size())
        return false;
    switch (readSize) {
    case 4:
        std::memcpy(buffer, data.data(), 4);
        return true;
    case 8:
        std::memcpy(buffer, data.data(), 8);
        return true;
    case 12:
        std::memcpy(buffer, data.data(), 12);
        return true;
    case 16:
        std::memcpy(buffer, data.data(), 16);
        return true;
    default:
        return false;
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The object flag of an input parameter that is switched off.
inline constexpr CKDWORD CK_PARAMETERIN_DISABLED = 0x01000000;

// The three places a parameter has on a behaviour; same value handling.
class CKParameterIn : public CKParameter {
public:
    using CKParameter::CKParameter;
    // An input may take its value from a parameter (its direct source) or
    // share the source of another input (its shared source); GetRealSource
    // follows shared sources to the parameter that holds the value.
    CKParameter *GetDirectSource() const;
    CKParameterIn *GetSharedSource() const;
    void SetSharedSource(CKParameterIn *shared) { SetDirectSource(shared); }
    // A disabled input is shown greyed in the editor; its value still reads.
    void Enable(bool enable = true) {
        ModifyObjectFlags(enable ? 0 : CK_PARAMETERIN_DISABLED, enable ? CK_PARAMETERIN_DISABLED : 0);
    }
    bool IsEnabled() const { return (GetObjectFlags() & CK_PARAMETERIN_DISABLED) == 0; }
};
class CKParameterOut : public CKParameter {
public:
    using CKParameter::CKParameter;
};
class CKParameterLocal : public CKParameterOut {
public:
    using CKParameterOut::CKParameterOut;
};

// Parses a value text of the given type into bytes (the stored form). False
// when the text does not fit the type.
bool CKParseParameterText(const CKParameterTypeDesc &type, std::string_view text, std::vector<CKBYTE> &out);
