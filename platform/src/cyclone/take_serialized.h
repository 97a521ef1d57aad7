// Takes every sample a Cyclone DDS reader holds as its serialized form (dds_takecdr), in
// batches, handing each with its sample information to deliver before releasing it.
#pragma once

#include <dds/dds.h>
#include <dds/ddsi/ddsi_serdata.h>

#include <functional>

namespace norvadds {

void take_serialized(dds_entity_t reader,
                     const std::function<void(ddsi_serdata *sample, const dds_sample_info_t &info)> &deliver);

}  // namespace norvadds
