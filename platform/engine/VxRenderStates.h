#pragma once
// The values that render states take, numbered as Direct3D numbers them
// (the states themselves are CKRS_* in CKRenderContext.h).

// Blend factors: CKRS_SRCBLEND, CKRS_DESTBLEND and sprite blending.
inline constexpr int kBlendZero = 1;
inline constexpr int kBlendOne = 2;
inline constexpr int kBlendSrcColor = 3;
inline constexpr int kBlendInvSrcColor = 4;
inline constexpr int kBlendSrcAlpha = 5;
inline constexpr int kBlendInvSrcAlpha = 6;
inline constexpr int kBlendDestAlpha = 7;
inline constexpr int kBlendInvDestAlpha = 8;
inline constexpr int kBlendDestColor = 9;
inline constexpr int kBlendInvDestColor = 10;
inline constexpr int kBlendSrcAlphaSaturate = 11;

// Comparisons: CKRS_ZFUNC, CKRS_ALPHAFUNC, CKRS_STENCILFUNC.
inline constexpr int kCompareNever = 1;
inline constexpr int kCompareLess = 2;
inline constexpr int kCompareEqual = 3;
inline constexpr int kCompareLessEqual = 4;
inline constexpr int kCompareGreater = 5;
inline constexpr int kCompareNotEqual = 6;
inline constexpr int kCompareGreaterEqual = 7;
inline constexpr int kCompareAlways = 8;

// Culling: CKRS_CULLMODE.
inline constexpr int kCullNone = 1;
inline constexpr int kCullClockwise = 2;
inline constexpr int kCullCounterClockwise = 3;

// Stencil operations: CKRS_STENCILFAIL, CKRS_STENCILZFAIL, CKRS_STENCILPASS.
inline constexpr int kStencilKeep = 1;
inline constexpr int kStencilZero = 2;
inline constexpr int kStencilReplace = 3;
inline constexpr int kStencilIncrementClamped = 4;
inline constexpr int kStencilDecrementClamped = 5;
inline constexpr int kStencilInvert = 6;
inline constexpr int kStencilIncrement = 7;
inline constexpr int kStencilDecrement = 8;

// Fog: CKRS_FOGMODE.
inline constexpr int kFogNone = 0;
inline constexpr int kFogExp = 1;
inline constexpr int kFogExp2 = 2;
inline constexpr int kFogLinear = 3;
