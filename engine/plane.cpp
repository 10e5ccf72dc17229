/*
 * Keeps a plane as normal and distance: normal (0, 0, 1) through height 64 stores 64, so height 70
 * is in front.
 */
#include "plane.h"

void CPlane::InitializePlane(const Vector& normal, const Vector& point) {
    m_vecPlaneNormal = normal;
    m_flPlaneDist = DotProduct(m_vecPlaneNormal, point);
    m_fHasPlane = 1;
}

bool CPlane::PointInFront(const Vector& point) const {
    if (!m_fHasPlane) return false;
    return DotProduct(m_vecPlaneNormal, point) - m_flPlaneDist >= 0;
}
