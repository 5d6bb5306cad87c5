// The OpenSubdiv peer of the subdivision benchmarks: uniform Loop refinement
// of a triangle mesh, topology plus position interpolation.  Built only when
// OpenSubdiv is installed (TAVRO_HAVE_OPENSUBDIV).
#pragma once

#ifdef TAVRO_HAVE_OPENSUBDIV

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <memory>
#include <vector>

#include "scene.h"

namespace tavro::bench {

struct OsdPoint {
    float x = 0, y = 0, z = 0;
    void Clear(void* = nullptr) { x = y = z = 0; }
    void AddWithWeight(const OsdPoint& p, float w)
    {
        x += w * p.x;
        y += w * p.y;
        z += w * p.z;
    }
};

// Refines the triangles of `mesh` by `levels` uniform Loop levels and
// interpolates the positions; returns the vertex count of the last level.
inline int osdLoopRefine(const TGeosphera& mesh, int levels)
{
    using namespace OpenSubdiv;
    const int triangles = mesh.faces_num / 3;
    std::vector<int> perFace(size_t(triangles), 3);
    Far::TopologyDescriptor desc;
    desc.numVertices = mesh.vertices_num;
    desc.numFaces = triangles;
    desc.numVertsPerFace = perFace.data();
    desc.vertIndicesPerFace = reinterpret_cast<const Far::Index*>(mesh.f.data());
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> refiner(
        Factory::Create(desc, Factory::Options(Sdc::SCHEME_LOOP, options)));
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(levels));

    std::vector<OsdPoint> points(size_t(refiner->GetNumVerticesTotal()));
    for (int i = 0; i < mesh.vertices_num; ++i)
        points[size_t(i)] = {mesh.v[i][0], mesh.v[i][1], mesh.v[i][2]};
    Far::PrimvarRefiner primvar(*refiner);
    OsdPoint* source = points.data();
    for (int level = 1; level <= levels; ++level) {
        OsdPoint* destination = source + refiner->GetLevel(level - 1).GetNumVertices();
        primvar.Interpolate(level, source, destination);
        source = destination;
    }
    return refiner->GetLevel(levels).GetNumVertices();
}

}  // namespace tavro::bench

#endif
