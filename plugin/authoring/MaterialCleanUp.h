#pragma once
// The material normalisation shared by the object and character clean-ups.

#include <string_view>

class CKMesh;

// The character tools' "ends with": the pattern's first occurrence in the
// name reaches the name's end ("X_M_New_M_New" does not end with "_M_New").
bool NameEndsWith(std::string_view name, std::string_view pattern);

// Every material of the mesh gets white colours, no emission, linear mipmap
// minification; its texture 32-bit ARGB with mipmaps; a blended material no
// alpha test and no depth writes. With addressByName, the texture wraps for a
// material named "..._Wrap" or "..._wrap" and is clamped otherwise. A missing
// material is reported with the report given.
void NormaliseMeshMaterials(CKMesh *mesh, bool addressByName, const char *missingReport);
