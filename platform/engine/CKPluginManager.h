#pragma once
// Plug-ins: shared libraries found in a folder. Behaviour plug-ins give block
// declarations, kept here by GUID. The plug-in manager is one per process, as
// the libraries are.

#include "engine/CKBehaviorPrototype.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CKContext;

enum CK_PLUGIN_TYPE {
    CKPLUGIN_BITMAP_READER = 0,
    CKPLUGIN_SOUND_READER = 1,
    CKPLUGIN_MODEL_READER = 2,
    CKPLUGIN_MANAGER_DLL = 3,
    CKPLUGIN_BEHAVIOR_DLL = 4,
    CKPLUGIN_RENDERENGINE_DLL = 5,
    CKPLUGIN_MOVIE_READER = 6,
    CKPLUGIN_EXTENSION_DLL = 7,
};

using CKINITINSTANCEFCT = CKERROR (*)(CKContext *);
using CKEXITINSTANCEFCT = CKERROR (*)(CKContext *);

struct CKPluginInfo {
    CKGUID m_GUID;
    std::string m_Extension; // at most three characters, no leading point
    std::string m_Description;
    std::string m_Author;
    std::string m_Summary;
    CKDWORD m_Version = 0;
    CKINITINSTANCEFCT m_InitInstanceFct = nullptr;
    CK_PLUGIN_TYPE m_Type = CKPLUGIN_BEHAVIOR_DLL;
    CKEXITINSTANCEFCT m_ExitInstanceFct = nullptr;
};

// The entry points a plug-in library exports (extern "C").
using CKGetPluginInfoCountFct = int (*)();
using CKGetPluginInfoFct = CKPluginInfo *(*)(int);
using CKRegisterBehaviorDeclarationsFct = void (*)(XObjectDeclarationArray *);

class CKPluginManager {
public:
    CKPluginManager();
    ~CKPluginManager();
    CKPluginManager(const CKPluginManager &) = delete;
    CKPluginManager &operator=(const CKPluginManager &) = delete;

    // Loads every shared library (".so", ".dll" in any case) of the folder;
    // returns how many plug-ins were added. A library already loaded from the
    // same file is not loaded again.
    int ParsePlugins(std::string_view folder);
    // Loads one library file; false when it is not a plug-in.
    bool RegisterPlugin(std::string_view path);
    // Adds declarations of blocks linked into the program itself.
    void RegisterDeclarations(XObjectDeclarationArray &array);
    // A plug-in built into the engine itself (its render engine).
    void AddPluginInfo(const CKPluginInfo &info) { m_Infos.push_back(info); }

    int GetPluginCount(int category) const;
    const CKPluginInfo *GetPluginInfo(int category, int index) const;
    int GetLibraryCount() const { return int(m_Libraries.size()); }

    CKObjectDeclaration *GetDeclarationByGuid(CKGUID guid) const;
    int GetDeclarationCount() const { return int(m_Declarations.size()); }
    // In the order the plug-ins stored them.
    CKObjectDeclaration *GetDeclaration(int index) const;

    // Forgets every plug-in and closes the libraries (engine shut-down).
    void Clear();

private:
    struct Library;
    std::vector<std::unique_ptr<Library>> m_Libraries;
    std::vector<CKPluginInfo> m_Infos;
    std::vector<std::unique_ptr<CKObjectDeclaration>> m_Declarations;
    std::unordered_map<CKGUID, CKObjectDeclaration *> m_ByGuid;
};

CKPluginManager *CKGetPluginManager();

// Engine start-up and shut-down, as the player calls them.
CKERROR CKStartUp();
CKERROR CKShutdown();
CKERROR CKCreateContext(CKContext **context, void *window = nullptr, int renderEngine = 0, CKDWORD flags = 0);
CKERROR CKCloseContext(CKContext *context);
