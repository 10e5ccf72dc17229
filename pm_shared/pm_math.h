// The movement code's own small vector and angle library: plain functions
// on three-float vectors, so that the same code runs in client prediction.
// Angles are degrees, ordered pitch, yaw, roll. Unless noted, an output may
// not alias an input.
#pragma once

extern "C" {

// The angle brought into [0, 360) on a 65536-step grid.
float anglemod(float angle);
// View vectors of angles; any output may be null.
void AngleVectors(const float* angles, float* forward, float* right, float* up);
// Transpose of the matrix whose rows are forward, -right, up; nulls skipped.
void AngleVectorsTranspose(const float* angles, float* forward, float* right, float* up);
// Rotation with columns forward, -right, up; translation 0.
void AngleMatrix(const float* angles, float (*matrix)[4]);
// The inverse rotation: rows forward, -right, up; translation 0.
void AngleIMatrix(const float* angles, float (*matrix)[4]);
// Each component into [-180, 180] by one step of 360.
void NormalizeAngles(float* angles);
// The short way from start to end; normalises start and end in place.
void InterpolateAngles(float* start, float* end, float* output, float fraction);
void VectorTransform(const float* in, const float (*matrix)[4], float* out);
int VectorCompare(const float* a, const float* b);
// out = start + scale * direction; out may be start.
void VectorMA(const float* start, float scale, const float* direction, float* out);
float _DotProduct(const float* a, const float* b);
void _VectorSubtract(const float* a, const float* b, float* out);
void _VectorAdd(const float* a, const float* b, float* out);
void _VectorCopy(const float* in, float* out);
void CrossProduct(const float* a, const float* b, float* out);
float Length(const float* v);
float Distance(const float* a, const float* b);
// Scales v to unit length unless it is zero; answers the old length.
float VectorNormalize(float* v);
void VectorInverse(float* v);
// out = in * scale; out may be in.
void VectorScale(const float* in, float scale, float* out);
// Degrees between a and b; 0 when either is zero.
float AngleBetweenVectors(const float* a, const float* b);
// Whole part of log2 for values >= 1; 0 for values <= 0.
int Q_log2(int value);
void VectorMatrix(const float* forward, float* right, float* up);
void VectorAngles(const float* forward, float* angles);

}  // extern "C"
