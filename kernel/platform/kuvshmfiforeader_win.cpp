// The reader's side of the Windows fifo: its named objects go only with
// their last handle, and the reader holds one of each, so nothing another
// program does removes them while it runs.

#include "kernel/messaging/kuvshmfifo.h"

namespace Zarvik {

kuv_shmfifo *kuv_shmfifo_init_reader(int key) { return kuv_shmfifo_init(key); }

bool kuv_shmfifo_recover(kuv_shmfifo *fifo) { return fifo != nullptr; }

} // namespace Zarvik
