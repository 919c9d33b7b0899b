// Calling conventions of the handler's entry points (the COM methods and the Dll* exports).
//
// A 32-bit Windows caller guarantees only 4-byte stack alignment, and the library's SSE2 code below
// these entry points spills 16-byte values to the stack: every entry point realigns the stack, as
// the C exports of framelift.dll do. On 64-bit Windows the ABI keeps the stack 16-byte aligned.
#ifndef FRAMELIFT_THUMBNAIL_COM_METHOD_H
#define FRAMELIFT_THUMBNAIL_COM_METHOD_H

#if defined(__i386__) && defined(__GNUC__)
#define FRAMELIFT_REALIGN __attribute__((force_align_arg_pointer))
#else
#define FRAMELIFT_REALIGN
#endif

#endif  // FRAMELIFT_THUMBNAIL_COM_METHOD_H
