#pragma once
// The callback table that the study plug-ins call the host through. Every callback checks
// its handle and arguments first, records a failure on the host as "Name: reason" and
// answers its neutral result: no fault crosses back into a plug-in.
#include "plugin-contract/velq_study_abi.h"

namespace velq {

class StudyHost;

// Fills every slot of `table` (ABI version, slot count, each function with `host` as its
// context). The table must not outlive the host.
void BindStudyCallbacks(StudyHost& host, TStudioCallbacks& table);

} // namespace velq
