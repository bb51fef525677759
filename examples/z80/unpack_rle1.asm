; unpack_rle1: unpacks a type-1 run-length stream (the payload of a block
; converted with compressbyte) to any address.
;
; In:  HL = the stream (the block's TAG_address)
;      DE = where the unpacked bytes go
; Out: HL = the byte after the stream's end byte
;      DE = the byte after the last one written
;      A = 0, BC and the flags changed
;
; The stream is a series of records, each opened by a control byte c:
;   00         the end of the stream
;   01-7E      c bytes follow, copied as they are
;   83-FE      one byte follows, written c - 80h times

unpack_rle1:
        ld a,(hl)               ; the control byte
        inc hl
        or a
        ret z                   ; 00: the end
        jp p,rle1_literal       ; 01-7E: c bytes to copy
        and 7Fh                 ; 83-FE: the count of the run
        ld b,a
        ld a,(hl)               ; the byte to repeat
        inc hl
rle1_run:
        ld (de),a
        inc de
        djnz rle1_run
        jr unpack_rle1
rle1_literal:
        ld c,a
        ld b,0
        ldir
        jr unpack_rle1
