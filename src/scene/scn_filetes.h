// scn_filetes: the TES scene reader. A TES file is a chunked little-endian file of the 3D Studio
// family holding the world (meshes, materials, lights, cameras, the ambient light, particle
// emitters) and the keyframer. The same open file is read twice: once by the world reader, which
// builds the world records, and once by the motion reader, which builds the keyframer nodes and
// tracks and binds them to the world records by name. Both read into the active scene
// (scn_core.h); scn_read_world and scn_read_motion call them. Needs binfile, scn_core, scn_math
// and the keyframer's track preparation.
// The file is outside input: every count, index, name and chunk length is checked against the
// bytes that hold it, so no file can make the reader read or write outside its buffers.
#pragma once

class binfile;

// Reads the world chunks of `file` from its start into the active scene's world list.
// Returns 0, or 3 (short read, bad chunk length, out-of-range index, over-long name, nesting too
// deep, attribute chunk without a record to apply to), 4 (byte 28 of the file below 2),
// 5 (face texture or colour index list not matching the face list), 256 (a face material that
// names no material). Records read before a failure stay in the world for the caller to release.
int tes_read_world(binfile* file);

// Reads the keyframer chunks of `file` into the active scene, binding nodes to the world
// records read before. Returns 0, or 3 (short read, bad chunk length, a node header outside a
// node tag, "$AMBIENT$" outside an ambient node tag or "$$$DUMMY" outside an object node tag, a
// morph target with fewer vertices or faces than the morphing object), 4 (version byte), 256 (a
// node name that names no record of its tag's kind, a morph target name that names no object).
// Nodes and tracks read before a failure stay in the keyframer for the caller to release; a
// track that fails half-way is freed. A hide track whose keys carry no values (as 3D Studio
// writes them) fills its chunk without them: each of its keys toggles.
int tes_read_motion(binfile* file);
