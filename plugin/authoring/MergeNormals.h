#pragma once
// Welding the normals of separately modelled parts along their seams.

class CK3dEntity;
class CKGroup;

// Every vertex of the source's current mesh closer than the threshold (in the
// world) to vertices of the group's objects gets, with them and with the same
// vertex of the source's other meshes, the normalised sum of their normals,
// and moves onto the last of them. Returns the number of source vertices
// merged; after a report about a bad group member, those merged until then.
int MergeNormals(CK3dEntity *source, CKGroup *group, float threshold);
