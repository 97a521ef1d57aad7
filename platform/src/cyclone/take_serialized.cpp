/*
 * Drains a reader in batches of kTakeBatch samples through dds_takecdr, passing each sample to
 * deliver and then dropping the reference the take gave it, until a take comes back short or
 * empty.
 */
#include "take_serialized.h"

namespace norvadds {

namespace {

constexpr uint32_t kTakeBatch = 16;

}  // namespace

void take_serialized(dds_entity_t reader,
                     const std::function<void(ddsi_serdata *sample, const dds_sample_info_t &info)> &deliver) {
    ddsi_serdata *samples[kTakeBatch];
    dds_sample_info_t infos[kTakeBatch];
    for (;;) {
        const dds_return_t count = dds_takecdr(reader, samples, kTakeBatch, infos, DDS_ANY_STATE);
        // An error code and an empty reader both end the drain, without telling deliver.
        if (count <= 0) return;
        for (dds_return_t i = 0; i < count; ++i) {
            deliver(samples[i], infos[i]);
            ddsi_serdata_unref(samples[i]);
        }
        // A full batch may leave more samples behind; only a short one proves the reader empty.
        if (static_cast<uint32_t>(count) < kTakeBatch) return;
    }
}

}  // namespace norvadds
