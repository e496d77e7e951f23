/*
 * Makes the track output for a format, bedGraph from its path alone, bigWig also from the
 * chromosomes and thread count.
 */
#include "velkin/src/output/track_output.hpp"

#include "velkin/src/output/bedgraph_output.hpp"
#include "velkin/src/output/bigwig_output.hpp"

namespace velkin {

platform::Result<std::unique_ptr<TrackOutput>> open_track_output(TrackFormat format,
                                                                 const std::string& path,
                                                                 const ChromList& chroms,
                                                                 std::size_t threads) {
  switch (format) {
    case TrackFormat::bedgraph:
      return open_bedgraph(path);
    case TrackFormat::bigwig:
      return open_bigwig(path, chroms, threads);
  }
  // Every enumerator returns inside the switch, so control is taken never to reach here.
  std::unreachable();
}

}  // namespace velkin
