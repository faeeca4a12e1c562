#pragma once
// Basic types of the engine: identifiers, class ids, results and flags. The
// numbers here are the ones compositions and the game code rely on.

#include <cstddef>
#include <cstdint>
#include <functional>

using CKDWORD = std::uint32_t;
using CKWORD = std::uint16_t;
using CKBYTE = std::uint8_t;
using CKBOOL = int;
using CK_ID = std::uint32_t; // 0 is "no object"
using CK_CLASSID = std::int32_t;
using CKERROR = std::int32_t;
using CKSTRING = const char *;

// Two 32-bit words naming a block, a manager, a parameter type or a plug-in.
struct CKGUID {
    CKDWORD d1 = 0;
    CKDWORD d2 = 0;

    constexpr CKGUID() = default;
    constexpr CKGUID(CKDWORD a, CKDWORD b) : d1(a), d2(b) {}

    constexpr bool IsValid() const { return d1 != 0 || d2 != 0; }
    friend constexpr bool operator==(const CKGUID &, const CKGUID &) = default;
    friend constexpr auto operator<=>(const CKGUID &, const CKGUID &) = default;
};

template <> struct std::hash<CKGUID> {
    std::size_t operator()(const CKGUID &g) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(g.d1) << 32) | g.d2);
    }
};

// ---- Class ids -------------------------------------------------------------

inline constexpr CK_CLASSID CKCID_OBJECT = 1;
inline constexpr CK_CLASSID CKCID_PARAMETERIN = 2;
inline constexpr CK_CLASSID CKCID_PARAMETEROUT = 3;
inline constexpr CK_CLASSID CKCID_PARAMETEROPERATION = 4;
inline constexpr CK_CLASSID CKCID_BEHAVIORLINK = 6;
inline constexpr CK_CLASSID CKCID_BEHAVIOR = 8;
inline constexpr CK_CLASSID CKCID_BEHAVIORIO = 9;
inline constexpr CK_CLASSID CKCID_SCENE = 10;
inline constexpr CK_CLASSID CKCID_SCENEOBJECT = 11;
inline constexpr CK_CLASSID CKCID_RENDERCONTEXT = 12;
inline constexpr CK_CLASSID CKCID_OBJECTANIMATION = 15;
inline constexpr CK_CLASSID CKCID_ANIMATION = 16;
inline constexpr CK_CLASSID CKCID_KEYEDANIMATION = 18;
inline constexpr CK_CLASSID CKCID_BEOBJECT = 19;
inline constexpr CK_CLASSID CKCID_LEVEL = 21;
inline constexpr CK_CLASSID CKCID_PLACE = 22;
inline constexpr CK_CLASSID CKCID_GROUP = 23;
inline constexpr CK_CLASSID CKCID_SOUND = 24;
inline constexpr CK_CLASSID CKCID_WAVESOUND = 25;
inline constexpr CK_CLASSID CKCID_2DENTITY = 27;
inline constexpr CK_CLASSID CKCID_SPRITE = 28;
inline constexpr CK_CLASSID CKCID_MATERIAL = 30;
inline constexpr CK_CLASSID CKCID_TEXTURE = 31;
inline constexpr CK_CLASSID CKCID_MESH = 32;
inline constexpr CK_CLASSID CKCID_3DENTITY = 33;
inline constexpr CK_CLASSID CKCID_CAMERA = 34;
inline constexpr CK_CLASSID CKCID_TARGETCAMERA = 35;
inline constexpr CK_CLASSID CKCID_CURVEPOINT = 36;
inline constexpr CK_CLASSID CKCID_LIGHT = 38;
inline constexpr CK_CLASSID CKCID_TARGETLIGHT = 39;
inline constexpr CK_CLASSID CKCID_CHARACTER = 40;
inline constexpr CK_CLASSID CKCID_3DOBJECT = 41;
inline constexpr CK_CLASSID CKCID_BODYPART = 42;
inline constexpr CK_CLASSID CKCID_CURVE = 43;
inline constexpr CK_CLASSID CKCID_PARAMETERLOCAL = 45;
inline constexpr CK_CLASSID CKCID_PARAMETER = 46;
inline constexpr CK_CLASSID CKCID_RENDEROBJECT = 47;
inline constexpr CK_CLASSID CKCID_GRID = 50;
inline constexpr CK_CLASSID CKCID_DATAARRAY = 52;

// ---- Results ---------------------------------------------------------------

inline constexpr CKERROR CK_OK = 0;
inline constexpr CKERROR CKERR_INVALIDPARAMETER = -1;
inline constexpr CKERROR CKERR_INVALIDPARAMETERTYPE = -2;
inline constexpr CKERROR CKERR_INVALIDSIZE = -3;
inline constexpr CKERROR CKERR_INVALIDOPERATION = -4;
inline constexpr CKERROR CKERR_OPERATIONNOTIMPLEMENTED = -5;
inline constexpr CKERROR CKERR_OUTOFMEMORY = -6; // also what a failed prototype creator returns
inline constexpr CKERROR CKERR_NOTFOUND = -11;
inline constexpr CKERROR CKERR_INVALIDFILE = -13;
inline constexpr CKERROR CKERR_CANTWRITETOFILE = -14;
inline constexpr CKERROR CKERR_ALREADYPRESENT = -16;

// A short English text for a result, for reports.
constexpr const char *CKErrorToString(CKERROR error) {
    switch (error) {
    case CK_OK:
        return "No error";
    case CKERR_INVALIDPARAMETER:
        return "Invalid parameter";
    case CKERR_INVALIDPARAMETERTYPE:
        return "Invalid parameter type";
    case CKERR_INVALIDSIZE:
        return "Invalid size";
    case CKERR_INVALIDOPERATION:
        return "Invalid operation";
    case CKERR_OPERATIONNOTIMPLEMENTED:
        return "Operation not implemented";
    case CKERR_OUTOFMEMORY:
        return "Out of memory";
    case CKERR_NOTFOUND:
        return "Not found";
    case CKERR_INVALIDFILE:
        return "Invalid file";
    case CKERR_CANTWRITETOFILE:
        return "Cannot write to file";
    case CKERR_ALREADYPRESENT:
        return "Already present";
    default:
        return "Unknown error";
    }
}

// Results of a behaviour function.
inline constexpr CKERROR CKBR_OK = 0;
inline constexpr CKERROR CKBR_ACTIVATENEXTFRAME = 1;
inline constexpr CKERROR CKBR_OWNERERROR = 0xA004;
inline constexpr CKERROR CKBR_PARAMETERERROR = 0xA008;

// ---- Object flags and creation options ---------------------------------------

inline constexpr CKDWORD CK_OBJECT_VISIBLE = 0x00000002;
// Made by the game's interface for its own drawing, not by a composition.
inline constexpr CKDWORD CK_OBJECT_INTERFACEOBJ = 0x00000008;
// Hidden together with everything below it in a hierarchy.
inline constexpr CKDWORD CK_OBJECT_HIERARCHICALHIDE = 0x00000200;
inline constexpr CKDWORD CK_OBJECT_NOTTOBESAVED = 0x00000010;
inline constexpr CKDWORD CK_OBJECT_DYNAMIC = 0x00000800;
inline constexpr CKDWORD CK_OBJECT_TOBEDELETED = 0x00001000;

// Low bits: what to do about an existing object of the same name; plus the
// dynamic bit.
enum CK_OBJECTCREATION_OPTIONS : CKDWORD {
    CK_OBJECTCREATION_NONAMECHECK = 0, // always a new object
    CK_OBJECTCREATION_REPLACE = 1,     // destroy the existing one first
    CK_OBJECTCREATION_RENAME = 2,      // a new object with a unique name
    CK_OBJECTCREATION_USECURRENT = 3,  // reuse the existing one
    CK_OBJECTCREATION_ASK = 4,         // treated as NONAMECHECK: nobody to ask
    CK_OBJECTCREATION_FLAGSMASK = 0x0F,
    CK_OBJECTCREATION_DYNAMIC = 0x10,
};

enum CK_CREATIONMODE {
    CKLOAD_INVALID = -1,
    CKLOAD_OK = 0,
    CKLOAD_USECURRENT = 3,
    CKLOAD_RENAME = 2,
    CKLOAD_REPLACE = 1,
};

// Load flags.
inline constexpr CKDWORD CK_LOAD_DEFAULT = 0x00000000;
inline constexpr CKDWORD CK_LOAD_ANIMATION = 0x00000001;
inline constexpr CKDWORD CK_LOAD_GEOMETRY = 0x00000002;
inline constexpr CKDWORD CK_LOAD_AS_DYNAMIC_OBJECT = 0x00000010;
// Name clashes are settled by the automatic load modes (recorded only).
inline constexpr CKDWORD CK_LOAD_AUTOMATICMODE = 0x00000020;

// ---- Behaviour messages, callback masks -----------------------------------

enum CKBEHAVIOR_MESSAGE : CKDWORD {
    CKM_BEHAVIORPRESAVE = 1,
    CKM_BEHAVIORDELETE = 2,
    CKM_BEHAVIORATTACH = 3,
    CKM_BEHAVIORDETACH = 4,
    CKM_BEHAVIORPAUSE = 5,
    CKM_BEHAVIORRESUME = 6,
    CKM_BEHAVIORCREATE = 7,
    CKM_BEHAVIORRESET = 9,
    CKM_BEHAVIORPOSTSAVE = 10,
    CKM_BEHAVIORLOAD = 11,
    CKM_BEHAVIOREDITED = 12,
    CKM_BEHAVIORSETTINGSEDITED = 13,
    CKM_BEHAVIORREADSTATE = 14,
    CKM_BEHAVIORNEWSCENE = 15,
    CKM_BEHAVIORACTIVATESCRIPT = 16,
    CKM_BEHAVIORDEACTIVATESCRIPT = 17,
};

// A callback's mask has bit (1 << message) set for each message it wants;
// CKCB_BEHAVIORALL (-1) takes all.
inline constexpr CKDWORD CKCallbackBit(CKDWORD message) {
    return message < 32 ? (1u << message) : 0u;
}
inline constexpr CKDWORD CKCB_BEHAVIORPRESAVE = CKCallbackBit(CKM_BEHAVIORPRESAVE);
inline constexpr CKDWORD CKCB_BEHAVIORDELETE = CKCallbackBit(CKM_BEHAVIORDELETE);
inline constexpr CKDWORD CKCB_BEHAVIORATTACH = CKCallbackBit(CKM_BEHAVIORATTACH);
inline constexpr CKDWORD CKCB_BEHAVIORDETACH = CKCallbackBit(CKM_BEHAVIORDETACH);
inline constexpr CKDWORD CKCB_BEHAVIORPAUSE = CKCallbackBit(CKM_BEHAVIORPAUSE);
inline constexpr CKDWORD CKCB_BEHAVIORRESUME = CKCallbackBit(CKM_BEHAVIORRESUME);
inline constexpr CKDWORD CKCB_BEHAVIORRESET = CKCallbackBit(CKM_BEHAVIORRESET);
inline constexpr CKDWORD CKCB_BEHAVIORLOAD = CKCallbackBit(CKM_BEHAVIORLOAD);
inline constexpr CKDWORD CKCB_BEHAVIOREDITED = CKCallbackBit(CKM_BEHAVIOREDITED);
inline constexpr CKDWORD CKCB_BEHAVIORSETTINGSEDITED = CKCallbackBit(CKM_BEHAVIORSETTINGSEDITED);
inline constexpr CKDWORD CKCB_BEHAVIORNEWSCENE = CKCallbackBit(CKM_BEHAVIORNEWSCENE);
inline constexpr CKDWORD CKCB_BEHAVIORACTIVATESCRIPT = CKCallbackBit(CKM_BEHAVIORACTIVATESCRIPT);
inline constexpr CKDWORD CKCB_BEHAVIORDEACTIVATESCRIPT = CKCallbackBit(CKM_BEHAVIORDEACTIVATESCRIPT);
inline constexpr CKDWORD CKCB_BEHAVIORALL = 0xFFFFFFFFu;

// ---- Manager GUIDs -----------------------------------------------------------

inline constexpr CKGUID INPUT_MANAGER_GUID{0xf787c904, 0};
inline constexpr CKGUID SOUND_MANAGER_GUID{0xdce135f6, 0};
inline constexpr CKGUID ATTRIBUTE_MANAGER_GUID{0x3d242466, 0};
inline constexpr CKGUID MESSAGE_MANAGER_GUID{0x466a0fac, 0};
inline constexpr CKGUID FLOOR_MANAGER_GUID{0x420936f9, 0};
// The game never looks these up by value; it asks the context for them.
inline constexpr CKGUID RENDER_MANAGER_GUID{0x4d4f5256, 0x52454e44};
inline constexpr CKGUID TIME_MANAGER_GUID{0x4d4f5256, 0x54494d45};
inline constexpr CKGUID VARIABLE_MANAGER_GUID{0x4d4f5256, 0x56415220};
inline constexpr CKGUID PATH_MANAGER_GUID{0x4d4f5256, 0x50415448};
inline constexpr CKGUID BEHAVIOR_MANAGER_GUID{0x4d4f5256, 0x42454856};
inline constexpr CKGUID PLUGIN_MANAGER_GUID{0x4d4f5256, 0x504c5547};
inline constexpr CKGUID PARAMETER_MANAGER_GUID{0x4d4f5256, 0x50415241};
