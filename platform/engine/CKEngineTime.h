#pragma once
// The frame time that the rendering and media side steps by: the time
// manager's duration of the last frame, in milliseconds.

class CKContext;

float CKGetLastFrameMs(const CKContext *context);
