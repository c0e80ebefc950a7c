#pragma once

struct GVector3;

// a - b brought into [-pi, pi]; non-finite input passes through.
float AngleDifference(float a, float b);
bool IsAngleWithin(float a, float b, float tolerance);
// a brought into [-2pi, 2pi]; non-finite input passes through.
float WrapAngle(float a);

// Yaw and pitch that aim from eye at target; the depth difference is kept at least
// minDistance away from 0 so that a target right beside the eye gives a steady answer.
float GetAimYaw(const GVector3& eye, const GVector3& target, float minDistance);
float GetAimPitch(const GVector3& eye, const GVector3& target, float minDistance);
