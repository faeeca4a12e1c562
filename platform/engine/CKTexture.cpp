/*
 * Registers CKTexture under its class id, with CKCID_BEOBJECT as parent.
 */
#include "engine/CKTexture.h"

#include "engine/CKClass.h"

CK_REGISTER_CLASS(CKTexture, CKCID_TEXTURE, CKCID_BEOBJECT, "Texture");
