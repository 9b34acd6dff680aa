// Real 3D Studio files made by other programs load: the reader belongs to the same family and
// plain 3DS files pass its version check. Uses the sample models of the Debian package
// assimp-testmodels when it is installed, and skips itself otherwise.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include "io_fixture.h"

namespace {

const char kModels[] = "/usr/share/assimp/models";

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The *.3ds files (any case) of one folder, sorted.
std::vector<std::string> models_in(const std::string& folder) {
    std::vector<std::string> paths;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return paths;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".3ds") == 0) {
            paths.push_back(folder + "/" + name);
        }
    }
    closedir(dir);
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

TEST_F(SceneIoTest, Real3dsFilesLoad) {
    std::vector<std::string> paths = models_in(std::string(kModels) + "/3DS");
    if (paths.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const std::string& path : paths) {
        SLoadedScene s;
        s.load(read_file(path));
        ASSERT_EQ(s.world, SCN_OK) << path;
        ASSERT_EQ(s.motion, SCN_OK) << path;
        EXPECT_GT(s.count(SCN_OBJECT), 0) << path;
        for (w_NODE* node = s.scene->world; node; node = node->next) {
            if (node->type != SCN_OBJECT) continue;
            const c_object* o = static_cast<const c_object*>(node->record);
            EXPECT_GT(o->numverts, 0) << path << " " << o->name;
            EXPECT_GT(o->numfaces, 0) << path << " " << o->name;
            for (int32_t i = 0; i < o->numfaces; i++) {
                const c_face& f = o->faces[i];
                EXPECT_EQ(f.pa, &o->vertices[f.a]);
                EXPECT_LT(f.c, o->numverts);
            }
            EXPECT_LE(o->bbox_min.x, o->bbox_max.x) << path;
            EXPECT_LE(o->bbox_min.y, o->bbox_max.y) << path;
            EXPECT_LE(o->bbox_min.z, o->bbox_max.z) << path;
        }
    }
}

// A sample whose materials and textures are known: one material with a texture map, used by
// every face of the cube.
TEST_F(SceneIoTest, Real3dsMaterialAndTextureAreBound) {
    std::vector<uint8_t> bytes =
        read_file(std::string(kModels) + "/3DS/cube_with_diffuse_texture.3DS");
    if (bytes.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    SLoadedScene s;
    s.load(bytes);
    ASSERT_EQ(s.world, SCN_OK);
    ASSERT_EQ(s.count(SCN_MATERIAL), 1);
    c_material* material = static_cast<c_material*>(s.scene->world->record);
    ASSERT_NE(material->texture.file, nullptr);
    EXPECT_STREQ(material->texture.file, "TEST.PNG");
    c_object* cube = s.find<c_object>("Quader01");
    ASSERT_NE(cube, nullptr);
    for (int32_t i = 0; i < cube->numfaces; i++) EXPECT_EQ(cube->faces[i].material, material);
}

TEST_F(SceneIoTest, InvalidSampleIsRefusedWithoutHarm) {
    std::vector<std::string> paths = models_in(std::string(kModels) + "/invalid");
    if (paths.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const std::string& path : paths) {
        SLoadedScene s;
        s.load(read_file(path));
        EXPECT_NE(s.world, SCN_OK) << path;
        EXPECT_EQ(s.scene->world, nullptr) << path;
    }
}
