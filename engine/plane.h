// A plane in point-normal form, for testing which side of it a point lies.
#pragma once

#include "common/vector.h"

class CPlane {
public:
    // The plane through the point with that normal (not normalised here).
    void InitializePlane(const Vector& normal, const Vector& point);
    // On the plane or on the normal's side; false for a plane never set.
    bool PointInFront(const Vector& point) const;

    Vector m_vecPlaneNormal;
    float m_flPlaneDist = 0.0f;
    int m_fHasPlane = 0;
};
