#pragma once
// The registration of the enrolment and payment screens and tools.
void RegisterEnrolmentScreens();
