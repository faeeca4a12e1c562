#pragma once
// The plug-in's info record and its building blocks in registration order.

#include <span>

class CKObjectDeclaration;
struct CKPluginInfo;
class XObjectDeclarationArray;

using FillDeclarationFunction = CKObjectDeclaration *(*)();

struct BlockRegistration {
    int position; // 1-based
    const char *name;
    FillDeclarationFunction fill; // null while the block is not built
};

inline constexpr int kBlockCount = 172;

std::span<const BlockRegistration> GetBlockRegistrations();

// Stores the declaration of every built block, in registration order.
void RegisterMorvaneBlocks(XObjectDeclarationArray *declarations);

// The one info record, filled again at every call whatever the index.
CKPluginInfo *GetMorvanePluginInfo(int index);
