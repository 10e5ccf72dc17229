/*
 * Breaks each shape down into simpler ones until only particles are left: a box becomes eight
 * corners, the corners six faces, a face four lines and a line a row of points. Boxes come from
 * given bounds or from a physics entity, whose model box is turned by its angles first. The view
 * helper traces ahead of the player to choose that entity. The pointer pmove must be set before
 * anything is drawn.
 */
#include "pm_debug.h"

#include "pm_local.h"
#include "pm_math.h"

namespace {

// The six faces of a box as corner numbers.
constexpr int PM_boxpnt[6][4] = {
    {0, 4, 6, 2}, {0, 1, 5, 4}, {0, 2, 3, 1}, {7, 5, 1, 3}, {7, 3, 2, 6}, {7, 6, 4, 5},
};

// Corner j takes the minimum on x for bit 1, on y for bit 2, on z for bit 4.
void BoxCorners(const float* mins, const float* maxs, Vector (&corners)[8]) {
    // Corner 5 is bits 1 and 4, so it takes the minimum x, maximum y and minimum z; corner 0 is
    // all maximums.
    for (int j = 0; j < 8; j++) {
        corners[j].x = (j & 1) ? mins[0] : maxs[0];
        corners[j].y = (j & 2) ? mins[1] : maxs[1];
        corners[j].z = (j & 4) ? mins[2] : maxs[2];
    }
}

void DrawFaces(const Vector (&corners)[8], int colour, float duration) {
    // The table lists corners around the face, so the first two are swapped to fit the parameter
    // order; the lines then follow the edges and not the diagonals.
    for (const auto& face : PM_boxpnt)
        PM_DrawRectangle(corners[face[1]], corners[face[0]], corners[face[2]], corners[face[3]], colour, duration);
}

}  // namespace

void PM_ShowClipBox() {}

void PM_ParticleLine(const float* start, const float* end, int colour, float duration, int z_velocity) {
    float direction[3];
    _VectorSubtract(end, start, direction);
    const float length = VectorNormalize(direction);
    // A length of 5 gives points at 0, 2 and 4; a zero length still gives one at the start.
    for (float along = 0.0f; along <= length; along += PM_PARTICLE_LINE_STEP) {
        float point[3];
        VectorMA(start, along, direction, point);
        pmove->particle(point, colour, duration, 0, z_velocity);
    }
}

void PM_DrawRectangle(const float* top_left, const float* bottom_left, const float* top_right,
                      const float* bottom_right, int colour, float duration) {
    PM_ParticleLine(top_left, bottom_left, colour, duration, 0);
    PM_ParticleLine(bottom_left, bottom_right, colour, duration, 0);
    PM_ParticleLine(bottom_right, top_right, colour, duration, 0);
    PM_ParticleLine(top_right, top_left, colour, duration, 0);
}

void PM_DrawBBox(const float* mins, const float* maxs, const float* origin, int colour, float duration) {
    Vector corners[8];
    BoxCorners(mins, maxs, corners);
    for (Vector& corner : corners) corner += Vector(origin);
    DrawFaces(corners, colour, duration);
}

void PM_DrawPhysEntBBox(int entity, int colour, float duration) {
    if (entity <= 0 || entity >= pmove->phys_entity_count) return;
    const pm_entity_s& pe = pmove->phys_entities[entity];
    Vector corners[8];
    if (pe.model) {
        Vector mins, maxs;
        pmove->model_bounds(pe.model, mins, maxs);
        BoxCorners(mins, maxs, corners);
        // Turning comes before the shift to the entity's origin, so the box turns about that
        // origin.
        if (!pe.angles.IsZero()) {
            Vector first, second, third;
            AngleVectorsTranspose(pe.angles, first, second, third);
            for (Vector& corner : corners) {
                const Vector p = corner;
                corner = Vector(_DotProduct(p, first), _DotProduct(p, second), _DotProduct(p, third));
            }
        }
    } else {
        BoxCorners(pe.mins, pe.maxs, corners);
    }
    for (Vector& corner : corners) corner += pe.origin;
    DrawFaces(corners, colour, duration);
}

void PM_ViewEntity() {
    Vector forward;
    AngleVectors(pmove->angles, forward, nullptr, nullptr);
    const Vector end = pmove->origin + forward * PM_VIEW_ENTITY_REACH;
    const pm_trace_s trace = pmove->player_trace(pmove->origin, end, PM_TRACE_STUDIO_BOX, -1);
    if (trace.entity > 0) PM_DrawPhysEntBBox(trace.entity, PM_VIEW_ENTITY_COLOUR, PM_VIEW_ENTITY_DURATION);
}
