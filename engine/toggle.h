// CBaseToggle: the base of everything that moves between two positions or
// angles or switches on and off (doors, buttons, platforms, trains,
// triggers and, through CBaseMonster, the player). It moves its entity at
// a constant speed by giving it a velocity and a think at the arrival time
// on the pusher's own clock (ltime), and runs a callback when it arrives.
#pragma once

#include "animating.h"
#include "cbase.h"

// Toggle states.
enum TOGGLE_STATE { TS_AT_TOP = 0, TS_AT_BOTTOM = 1, TS_GOING_UP = 2, TS_GOING_DOWN = 3 };

// Axis spawn flags of rotating entities; neither means the y axis.
constexpr int SF_ROTATE_Z = 0x40;
constexpr int SF_ROTATE_X = 0x80;

class CBaseToggle : public CBaseAnimating {
public:
    int m_toggle_state;
    float m_flActivateFinished;
    float m_flMoveDistance;  // key "distance"
    float m_flWait;          // key "wait": seconds before returning
    float m_flLip;           // key "lip"
    float m_flTWidth;
    float m_flTLength;

    Vector m_vecPosition1;  // start position
    Vector m_vecPosition2;  // end position
    Vector m_vecAngle1;     // start angles
    Vector m_vecAngle2;     // end angles

    int m_cTriggersLeft;
    float m_flHeight;
    EHANDLE m_hActivator;  // the entity that last activated this one

    BASEPTR m_pfnCallWhenMoveDone;  // runs when a linear or angular move ends
    Vector m_vecFinalDest;          // destination of the current linear move
    Vector m_vecFinalAngle;         // destination of the current angular move

    int m_bitsDamageInflict;  // damage bits this entity inflicts
    string_t m_sMaster;       // key "master": the entity that must allow use

    void KeyValue(KeyValueData_s* kv) override;
    // Save table "CBaseToggle".
    DECLARE_SAVE_RESTORE();
    int GetToggleState() override { return m_toggle_state; }
    float GetDelay() override { return m_flWait; }

    // Moves to the destination at speed; the move-done callback runs on
    // arrival (at once when already there).
    void LinearMove(const Vector& destination, float speed);
    SORREL_SAVED_FN void LinearMoveDone();
    // The same for the angles.
    void AngularMove(const Vector& destinationAngles, float speed);
    SORREL_SAVED_FN void AngularMoveDone();

    // A master is set and does not let the last activator through.
    bool IsLockedByMaster();

    // The rotation axis chosen by the spawn flags (z, x, else y).
    static float AxisValue(int spawnFlags, const Vector& angles);
    static void AxisDir(entvars_s* vars);
    static float AxisDelta(int spawnFlags, const Vector& angles1, const Vector& angles2);

    template <class T> void SetMoveDone(void (T::*fn)()) { m_pfnCallWhenMoveDone = static_cast<BASEPTR>(fn); }
    void SetMoveDone(std::nullptr_t) { m_pfnCallWhenMoveDone = nullptr; }
};
