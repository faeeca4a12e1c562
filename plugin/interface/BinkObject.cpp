#include "plugin/interface/BinkObject.h"

#include "engine/CK2dEntity.h"
#include "engine/CKContext.h"
#include "plugin/core/Globals.h"
#include "plugin/media/BinkBloc.h"
#include "plugin/media/BinkManager.h"
#include "shared/DebugLog.h"

namespace {

// A name below the video folder: subfolders are fine ("PackMenu\\Logo"), but
// no empty, climbing or drive component.
bool IsSafeVideoName(std::string_view name) {
    if (name.empty() || name.size() > CBinkObject::kMaxVideoName || name.find(':') != std::string_view::npos)
        return false;
    while (true) {
        const std::size_t end = name.find_first_of("\\/");
        const std::string_view component = name.substr(0, end);
        if (component.empty() || component == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        name.remove_prefix(end + 1);
    }
}

} // namespace

CBinkObject::CBinkObject(const std::string &name) : CInterfaceObject(name) {}

CBinkObject::~CBinkObject() {
    DropBloc();
}

int CBinkObject::ProcessInput(CInterfaceInput *) {
    return 0;
}

CBinkAnimBloc *CBinkObject::GetBloc() const {
    return static_cast<CBinkAnimBloc *>(g_BinkManager.Find(m_Bloc));
}

void CBinkObject::SetBink(std::string_view name, bool loop, bool playNow) {
    m_Loop = loop;
    m_Playing = playNow;
    if (CBinkAnimBloc *bloc = GetBloc()) {
        Assert("CBinkObject::SetBink: Trying to re-set the animbloc '%s'", bloc->GetName().c_str());
        return;
    }
    if (!IsSafeVideoName(name)) {
        Assert("CBinkObject::SetBink: Invalid video name '%.*s'", static_cast<int>(name.size()), name.data());
        m_BinkPath.clear();
        return;
    }
    m_BinkPath = "Video\\" + std::string(name) + ".bik";
    if (playNow)
        CreateBloc();
}

void CBinkObject::Play() {
    m_Playing = true;
    if (!GetBloc())
        CreateBloc();
}

void CBinkObject::CreateBloc() {
    if (m_BinkPath.empty())
        return;
    auto *bloc = new CBinkAnimBloc(m_BinkPath, m_X, m_Y, -1, !m_Loop, false, m_ZOrder, nullptr, false, 0);
    // Registered first: the manager owns it even when it fails to load.
    m_Bloc = g_BinkManager.AddBink(bloc);
    bloc->Load(false);
}

void CBinkObject::DropBloc() {
    g_BinkManager.RemoveBink(m_Bloc);
    m_Bloc = 0;
}

void CBinkObject::Draw() {
    CBinkAnimBloc *bloc = GetBloc();
    if (!bloc) {
        // A bloc that is gone (never made, or dropped by the manager) plays
        // no more: screens waiting for the video must not wait forever.
        m_Bloc = 0;
        m_Playing = false;
        return;
    }
    const int state = bloc->GetState();
    if (CKSprite *sprite = bloc->GetSprite()) {
        sprite->Show();
        sprite->Render(g_NemoContext ? g_NemoContext->GetPlayerRenderContext() : nullptr);
        sprite->Show(CKHIDE);
    }
    if (((state & kBlocPlayOnceEnd) && !m_Loop) || (state & kBlocFailed)) {
        DropBloc();
        m_Playing = false;
    }
}
