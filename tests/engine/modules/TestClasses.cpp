// A library that brings a class and a manager of its own to the engine, as the
// game plug-in may: loaded and unloaded by the registry tests.

#include "engine/CKAll.h"

namespace {

class TestLantern : public CKBeObject {
public:
    using CKBeObject::CKBeObject;
};

const CKGUID kLanternManagerGuid(0x4c616e74, 0x65726e4d);

class TestLanternManager : public CKBaseManager {
public:
    explicit TestLanternManager(CKContext *context)
        : CKBaseManager(context, kLanternManagerGuid, "Lantern Manager") {}
};

} // namespace

CK_REGISTER_CLASS(TestLantern, 4000, CKCID_BEOBJECT, "Test Lantern");

const CKManagerRegistrar g_LanternManagerRegistrar{[](CKContext *context) -> std::unique_ptr<CKBaseManager> {
                                                       return std::make_unique<TestLanternManager>(context);
                                                   },
                                                   1000};
