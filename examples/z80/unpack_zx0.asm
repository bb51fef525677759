; unpack_zx0: unpacks a ZX0 stream (the payload of a block converted with
; compresszx0) to any address. 68 bytes, about 47 T-states per unpacked byte
; on the benchmark's title screens (from 34 on a play screen to 66 on a board
; of small tiles; see unpack_zx0_fast.asm for a faster one).
;
; In:  HL = the stream (the block's TAG_address)
;      DE = where the unpacked bytes go
; Out: HL = the byte after the stream's last byte
;      DE = the byte after the last one written
;      A, BC and the flags changed; 4 bytes of stack used
;
; The stream is a series of commands: a literal run (bytes stored as they
; are), a copy from the last offset used, and a copy from a new offset. Control
; bits (command indicators and lengths) sit in bit bytes between the data
; bytes, read from bit 7 down; a number of 1 or more is an interlaced Elias
; gamma code: its leading 1 is implicit, then for each further bit a 0 and the
; bit, then a 1. The stream starts with a literal run; after it a 0 is a copy
; from the last offset, after a copy a 0 is a literal run; a 1 is always a
; new offset. Its high part is a gamma code with inverted data bits (256 ends
; the stream), its low part a byte whose bit 0 is the first bit of the
; copy's length less 1. The last offset starts at 1.
;
; To unpack in place, put the stream at the end of the area it unpacks into,
; with its last byte TAG_delta bytes after the last unpacked byte.
;
; A holds the bit byte being read, shifted up, with a 1 below its unread bits:
; when only that 1 is left, A is 80h and the next shift empties it. Only a
; gamma code's 0-or-1 bits can be the first bit of a bit byte: the first
; literal run's length starts the stream, and every later command (indicator
; and gamma codes, the low byte standing in for one bit) takes an even number
; of bits, so indicators and the gamma codes' number bits always fall on odd
; bits of the stream and never find A empty. Only zx0_gamma reloads A. The
; stack holds the last offset, negated.

unpack_zx0:
        ld bc,0FFFFh            ; the last offset starts at 1: -1
        push bc                 ; kept on the stack
        inc bc                  ; BC = 0, as every LDIR leaves it
        ld a,80h                ; no bits: the first one loads a bit byte
zx0_literals:
        call zx0_gamma1         ; the run's length
        ldir                    ; copies the run from the stream
        add a,a                 ; the indicator: 0 a copy from the last
        jr c,zx0_new            ; offset, 1 a new offset
        call zx0_gamma1         ; the copy's length
zx0_copy:
        ex (sp),hl              ; HL = the offset, the stream on the stack
        push hl                 ; keeps the offset
        add hl,de               ; where the copy starts
        ldir                    ; copies, overlapping what it writes
        pop hl                  ; the offset
        ex (sp),hl              ; back on the stack, HL = the stream
        add a,a                 ; the indicator: 0 a literal run,
        jr nc,zx0_literals      ; 1 a new offset
zx0_new:
        pop bc                  ; the last offset is replaced
        ld c,0FEh               ; not 1: shifting in the high part's inverted
        call zx0_gamma          ; data bits makes C its complement
        inc c                   ; C = the high part, negated
        ret z                   ; 256 (FFh complemented): the end
        ld b,c                  ; 128 times the negated high part
        ld c,(hl)               ; plus half the low byte
        inc hl                  ; (the next byte of the stream)
        rr b                    ; is the offset, negated: the gamma code left
        rr c                    ; the carry set, which goes in at the top
        push bc                 ; the new last offset
        ld bc,1                 ; the length less 1: its first bit went to
        call nc,zx0_bit         ; the carry, from bit 0 of the low byte
        inc bc                  ; the length
        jr zx0_copy             ; copies it
zx0_gamma1:
        inc c                   ; BC = 1, a gamma code's implicit leading 1
zx0_gamma:
        add a,a                 ; a 1 ends the code, a 0 says a bit follows
        jr nz,zx0_read          ; (A empty: the next byte of the stream
        ld a,(hl)               ; is a bit byte; its bit 7 goes to the
        inc hl                  ; carry, the 1 shifted out below the
        rla                     ; other seven)
zx0_read:
        ret c                   ; BC = the number
zx0_bit:
        add a,a                 ; the number's next bit
        rl c                    ; goes in at the bottom of BC
        rl b                    ; and BC's top bit out
        jr zx0_gamma            ; then the next 1 or 0
