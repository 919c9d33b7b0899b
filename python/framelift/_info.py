"""What a media call found, for ``info()``."""
from __future__ import annotations

from dataclasses import dataclass
from typing import Optional, Tuple


@dataclass(frozen=True)
class Info:
    """The stream a picture was taken from, and that picture."""

    coded_size: Tuple[int, int]           #: (width, height) of the coded picture
    display_size: Tuple[int, int]         #: (width, height) at the display aspect ratio
    picture_type: str                     #: "I", "P", "B" or "D": the type of the picture taken
    picture_types: str                    #: one letter per picture given to the decoder, bitstream order
    container: str                        #: "ES", "PS", "TS", "MP4", "MKV", "MXF", "AVI", ...
    bytes_read: int                       #: bytes the call read from the input
    start_offset: int                     #: byte offset of the stream the picture was taken from
    picture_time: Optional[float]         #: seconds from the start, None when not known
    is_mpeg2: bool
    progressive_sequence: bool
    chroma_format: int                    #: 1 4:2:0, 2 4:2:2, 3 4:4:4
    aspect_ratio_information: int         #: 4-bit code of the sequence header
    frame_rate_code: int
    matrix_coefficients: int              #: the code (13818-2 Table 6-9) the pixels were converted with
    bit_rate: int                         #: bit/s (the sequence header's units of 400 bit/s)
