; unpack_rle2: unpacks a type-2 run-length stream (the payload of a block
; converted with compressword) to any address.
;
; In:  HL = the stream (the block's TAG_address)
;      DE = where the unpacked bytes go
; Out: HL = the byte after the stream's end byte
;      DE = the byte after the last one written
;      A = 0, BC and the flags changed
;
; The stream is a series of records, each opened by a control byte c; a unit
; is a 16-bit word, two bytes, low byte first:
;   00         the end of the stream
;   01-7E      c words follow, copied as they are
;   83-FE      one word follows, written c - 80h times

unpack_rle2:
        ld a,(hl)               ; the control byte
        inc hl
        or a
        ret z                   ; 00: the end
        jp p,rle2_literal       ; 01-7E: c words to copy
        and 7Fh                 ; 83-FE: the count of the run
        ld b,a
        ld c,(hl)               ; the word to repeat, low byte
        inc hl
        ld a,(hl)               ; and high byte
        inc hl
        ex de,hl
rle2_run:
        ld (hl),c
        inc hl
        ld (hl),a
        inc hl
        djnz rle2_run
        ex de,hl
        jr unpack_rle2
rle2_literal:
        add a,a                 ; 2 bytes a word: at most 252 bytes
        ld c,a
        ld b,0
        ldir
        jr unpack_rle2
