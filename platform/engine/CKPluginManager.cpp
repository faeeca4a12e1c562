/*
 * Loads shared libraries and gathers what they export: plug-in infos, and behaviour declarations
 * looked up by GUID. ParsePlugins passes files one by one to RegisterPlugin, which hands any
 * declarations to RegisterDeclarations. What is gathered can point into a library's code, so the
 * libraries must stay open longest. CKGetPluginManager makes the shared manager on first use;
 * CKStartUp adds a built-in render engine to it and CKShutdown empties it without destroying it.
 */
#include "engine/CKPluginManager.h"

#include "engine/CKContext.h"
#include "os/Paths.h"
#include "os/Text.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

// Owns one dlopen reference and gives it back when destroyed.
struct CKPluginManager::Library {
    void *handle = nullptr;
    ~Library() {
        if (handle)
            dlclose(handle);
    }
};

CKPluginManager::CKPluginManager() = default;
// Defined here because destroying m_Libraries needs the complete Library type, which the header
// only declares.
CKPluginManager::~CKPluginManager() {
    Clear();
}

// The order matters: the map's raw pointers go before the declarations they point to, and the
// libraries last, since a declaration's destructor may be code inside one. Pointers handed out
// earlier by the getters are invalid afterwards.
void CKPluginManager::Clear() {
    m_ByGuid.clear();
    m_Declarations.clear();
    m_Infos.clear();
    m_Libraries.clear();
}

// The result counts plug-ins, not files: a library with three infos adds 3, one that fails to load
// adds 0. A folder that cannot be opened gives 0.
int CKPluginManager::ParsePlugins(std::string_view folder) {
    std::error_code ec;
    std::filesystem::path dir = os::ResolvePath(folder);
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        std::string ext = os::ToLower(it->path().extension().string());
        if (ext == ".so" || ext == ".dll")
            files.push_back(it->path());
    }
    // The order also decides which library wins when two declare the same GUID.
    std::sort(files.begin(), files.end()); // a fixed order, whatever the directory gives
    const int before = int(m_Infos.size());
    for (const auto &f : files)
        RegisterPlugin(f.string());
    return int(m_Infos.size()) - before;
}

bool CKPluginManager::RegisterPlugin(std::string_view path) {
    std::string file(path);
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_LOCAL keeps
    // the libraries' equally named exports apart.
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    // dlopen hands back the same handle for a library that is already loaded:
    // then it is the same instance and its plug-ins are known already.
    for (const auto &lib : m_Libraries)
        if (lib->handle == handle) {
            // Gives back the extra reference dlopen just counted; the stored Library keeps its
            // own.
            dlclose(handle);
            return true;
        }
    auto count = reinterpret_cast<CKGetPluginInfoCountFct>(dlsym(handle, "CKGetPluginInfoCount"));
    auto info = reinterpret_cast<CKGetPluginInfoFct>(dlsym(handle, "CKGetPluginInfo"));
    if (!count || !info) {
        dlclose(handle);
        return false;
    }
    // From here the Library closes the handle; the exits above had to do it by hand.
    auto lib = std::make_unique<Library>();
    lib->handle = handle;
    auto reg =
        reinterpret_cast<CKRegisterBehaviorDeclarationsFct>(dlsym(handle, "RegisterBehaviorDeclarations"));
    const int n = count();
    bool behaviours = false;
    // Takes at most 64 infos, so a count of 70 gives the first 64. A null info is skipped.
    for (int i = 0; i < n && i < 64; ++i)
        if (const CKPluginInfo *pi = info(i)) {
            m_Infos.push_back(*pi);
            behaviours |= pi->m_Type == CKPLUGIN_BEHAVIOR_DLL;
        }
    m_Libraries.push_back(std::move(lib));
    // The export is used only if some info was of the behaviour type. The library is already
    // stored, so it stays open while its declarations are kept.
    if (behaviours && reg) {
        XObjectDeclarationArray array;
        reg(&array);
        RegisterDeclarations(array);
    }
    return true;
}

void CKPluginManager::RegisterDeclarations(XObjectDeclarationArray &array) {
    for (auto &d : array.TakeAll()) {
        if (!d || m_ByGuid.count(d->GetGuid()))
            continue; // the first declaration of a GUID stays
        // The map does not own the declaration. Its address survives the move below and later
        // growth of the vector, as just the owning pointer moves.
        m_ByGuid[d->GetGuid()] = d.get();
        m_Declarations.push_back(std::move(d));
    }
}

int CKPluginManager::GetPluginCount(int category) const {
    return int(std::count_if(m_Infos.begin(), m_Infos.end(),
                             [category](const CKPluginInfo &i) { return int(i.m_Type) == category; }));
}

// The index counts within the category: with types 4, 5, 4, category 4 and index 1 give the third
// info. It drops only on a match, and a negative one never reaches 0. The pointer holds until
// m_Infos grows or is cleared.
const CKPluginInfo *CKPluginManager::GetPluginInfo(int category, int index) const {
    for (const auto &i : m_Infos)
        if (int(i.m_Type) == category && index-- == 0)
            return &i;
    return nullptr;
}

CKObjectDeclaration *CKPluginManager::GetDeclarationByGuid(CKGUID guid) const {
    auto it = m_ByGuid.find(guid);
    return it == m_ByGuid.end() ? nullptr : it->second;
}

CKObjectDeclaration *CKPluginManager::GetDeclaration(int index) const {
    return index >= 0 && std::size_t(index) < m_Declarations.size() ? m_Declarations[std::size_t(index)].get()
                                                                    : nullptr;
}

// ---- Engine start-up --------------------------------------------------------------

namespace {
std::unique_ptr<CKPluginManager> g_PluginManager;
}

CKPluginManager *CKGetPluginManager() {
    if (!g_PluginManager)
        g_PluginManager = std::make_unique<CKPluginManager>();
    return g_PluginManager.get();
}

// Can be called again without adding a second engine. After CKShutdown has emptied the list, the
// next call adds it anew.
CKERROR CKStartUp() {
    CKPluginManager *pm = CKGetPluginManager();
    // The stand-in draws by itself: its render engine is always there.
    if (pm->GetPluginCount(CKPLUGIN_RENDERENGINE_DLL) == 0) {
        CKPluginInfo info;
        info.m_GUID = CKGUID(0x4d4f5256, 0x52454e47);
        info.m_Description = "Software render engine";
        info.m_Author = "Morvane";
        info.m_Summary = "Draws into an 800x600 frame buffer";
        info.m_Version = 0x10000;
        info.m_Type = CKPLUGIN_RENDERENGINE_DLL;
        pm->AddPluginInfo(info);
    }
    return CK_OK;
}

// Tests the pointer itself, so shutting down does not create a manager just to clear it.
CKERROR CKShutdown() {
    if (g_PluginManager)
        g_PluginManager->Clear();
    return CK_OK;
}

// The window, render engine and flags are ignored. The caller owns the new context and gives it
// back through CKCloseContext.
CKERROR CKCreateContext(CKContext **context, void *, int, CKDWORD) {
    if (!context)
        return CKERR_INVALIDPARAMETER;
    *context = new CKContext("");
    return CK_OK;
}

CKERROR CKCloseContext(CKContext *context) {
    delete context;
    return CK_OK;
}
