// Bit-serial CRC engine: latches a byte on an idle clock edge, then shifts it into the CRC register over eight.
`default_nettype none

module crc32_sync8 (
    input  wire        rst,    // synchronous reset, active high
    input  wire        clk,    // the engine acts on its rising edge
    input  wire [31:0] poly,   // polynomial without its top term, aligned to bit 31
    input  wire [31:0] init,   // taken into the register on an idle edge while load is 1
    input  wire [7:0]  data,   // byte to process
    input  wire        valid,  // on an idle edge, latch data and start shifting
    input  wire        load,   // on an idle edge, load init into the register
    output wire [31:0] crc,    // the CRC register
    output wire        ready   // the engine is idle
);

    reg [2:0]  bit_count;  // bits of the current byte already shifted
    reg [7:0]  shift;      // latched byte; bit 7 is the next bit in
    reg [31:0] crc_reg;
    reg        busy;       // a byte is being shifted

    // MSB-first division: the bit leaving the register meets the next data bit.
    wire feedback = shift[7] ^ crc_reg[31];

    always @(posedge clk) begin
        if (rst) begin
            busy      <= 1'b0;
            crc_reg   <= 32'hFFFFFFFF;
            bit_count <= 3'd0;
            shift     <= 8'd0;
        end else if (busy) begin
            crc_reg   <= {crc_reg[30:0], 1'b0} ^ (feedback ? poly : 32'd0);
            bit_count <= bit_count + 3'd1;
            shift     <= {shift[6:0], 1'b0};
            if (bit_count == 3'd7) busy <= 1'b0;
        end else begin
            if (valid) begin
                busy      <= 1'b1;
                bit_count <= 3'd0;
                shift     <= data;
            end
            // Independent of valid: a latching edge with load at 1 also reloads the register.
            if (load) crc_reg <= init;
        end
    end

    assign crc   = crc_reg;
    assign ready = ~busy;

endmodule

`default_nettype wire
