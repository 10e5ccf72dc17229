// Debug markers: boxes and lines drawn as particles through the record's
// particle callback. The movement itself never draws them.
#pragma once

constexpr int PM_VIEW_ENTITY_COLOUR = 111;
constexpr float PM_VIEW_ENTITY_DURATION = 0.3f;
constexpr float PM_VIEW_ENTITY_REACH = 256.0f;
constexpr float PM_PARTICLE_LINE_STEP = 2.0f;

void PM_ShowClipBox();
void PM_ParticleLine(const float* start, const float* end, int colour, float duration, int z_velocity);
void PM_DrawRectangle(const float* top_left, const float* bottom_left, const float* top_right,
                      const float* bottom_right, int colour, float duration);
void PM_DrawBBox(const float* mins, const float* maxs, const float* origin, int colour, float duration);
void PM_DrawPhysEntBBox(int entity, int colour, float duration);
// Outlines the entity the player looks at.
void PM_ViewEntity();
