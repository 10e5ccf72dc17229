// CBaseAnimating: an entity that plays a studio model. It looks sequences
// up by name and by activity, advances the frame with time, hands the
// events embedded in a sequence to HandleAnimEvent, and sets bone
// controllers, blends and body groups. The model is the engine's
// (GetStudioHeader of the entity's edict); the routines are in animation.h.
#pragma once

#include "animation.h"
#include "cbase.h"

class CBaseAnimating : public CBaseDelay {
public:
    float m_flFrameRate;        // frames of the 256-frame cycle per second of the sequence
    float m_flGroundSpeed;      // ground speed of the sequence
    float m_flLastEventCheck;   // time up to which events have been dispatched
    int m_fSequenceFinished;    // reached its end (or, looping, wrapped)
    int m_fSequenceLoops;       // the sequence loops

    // Save table "CBaseAnimating".
    DECLARE_SAVE_RESTORE();

    // 57: one event of the sequence being played.
    virtual void HandleAnimEvent(MonsterEvent_t* event) { (void)event; }

    // Advances frame by the time since animtime (interval 0) or by the
    // interval; answers the interval used.
    float StudioFrameAdvance(float interval = 0.0f);
    int GetSequenceFlags();
    int LookupActivity(int activity);
    int LookupActivityHeaviest(int activity);
    int LookupSequence(const char* label);
    // Frame rate, ground speed and looping of the current sequence, restarted now.
    void ResetSequenceInfo();
    // Hands the events of the next 0.1 s of the sequence to HandleAnimEvent.
    void DispatchAnimEvents(float interval = 0.1f);
    float SetBoneController(int controller, float value);
    void InitBoneControllers();
    float SetBlending(int blender, float value);
    void GetBonePosition(int bone, Vector& origin, Vector& angles);
    void GetAutomovement(Vector& origin, Vector& angles, float interval = 0.1f);
    // The next sequence towards goal; with no direction, -1 unless the
    // route runs forwards.
    int FindTransition(int endingSequence, int goalSequence, int* direction);
    int FindTransition(int endingSequence, int goalSequence);
    void GetAttachment(int attachment, Vector& origin, Vector& angles);
    void SetBodygroup(int group, int value);
    int GetBodygroup(int group);
    int ExtractBbox(int sequence, float* mins, float* maxs);
    // A flat box covering the current sequence's box turned by the yaw (corpses).
    void SetSequenceBox();

private:
    void* Model() { return GET_STUDIO_HEADER(edict()); }
};
