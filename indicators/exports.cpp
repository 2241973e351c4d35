// The library's enumeration exports.
#include "indicators/registration.h"

extern "C" {

// Reports the contract version the library was built with, VELQ_STUDY_ABI_VERSION, for the host to
// compare with its own.
VELQ_EXPORT uint32_t VelqStudyAbiVersion(void) {
    return VELQ_STUDY_ABI_VERSION;
}

VELQ_EXPORT int32_t GetIndicatorsCount(void) {
    return velq::ind::kIndexCount;
}

// A null area gives 0 and writes nothing; otherwise area is read as a TRegStudio, and 1 comes back
// only when RegisterStudy accepts index.
VELQ_EXPORT uint8_t GetIndicatorso(int32_t index, void* area) {
    if (area == nullptr)
        return 0;
    return velq::ind::RegisterStudy(index, *static_cast<TRegStudio*>(area)) ? 1 : 0;
}

// Each per-study export ignores a null record.
VELQ_EXPORT void RegisterVROC(TRegStudio* record) {
    if (record)
        velq::ind::RegisterVROC(*record);
}
VELQ_EXPORT void RegisterMassIndex(TRegStudio* record) {
    if (record)
        velq::ind::RegisterMassIndex(*record);
}
VELQ_EXPORT void RegisterMFI(TRegStudio* record) {
    if (record)
        velq::ind::RegisterMFI(*record);
}
VELQ_EXPORT void RegisterTRIX(TRegStudio* record) {
    if (record)
        velq::ind::RegisterTRIX(*record);
}
VELQ_EXPORT void RegisterTickDistribution(TRegStudio* record) {
    if (record)
        velq::ind::RegisterTickDistribution(*record);
}

} // extern "C"
